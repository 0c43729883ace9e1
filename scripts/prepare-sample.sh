#!/usr/bin/env bash
# prepare-sample.sh BUILD_DIR WORK_DIR
# Lays out a working folder WORK_DIR with bin/, Data/ and DB_MDB/ as the program expects
# ("../Data" and "../DB_MDB/ForExport.mdb" seen from bin/). What exists already is kept.
set -euo pipefail
build=$1
work=$2
mkdir -p "$work/bin" "$work/Data" "$work/DB_MDB"
