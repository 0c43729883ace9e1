# Helpers sourced by the benchmarks' run.sh scripts.

# field KEY LINE: the value of KEY=value in an output line of bench/alternate.
field() { sed -E "s/.*[ ]$1=([^ ]+).*/\1/" <<<"$2"; }

# line PREFIX TEXT: the first line of TEXT that starts with PREFIX.
line() { grep -m1 -F -- "$1" <<<"$2"; }

# goal N DESCRIPTION VALUE "<=" LIMIT DETAIL: one goal's figure beside the goal, and whether it is
# met. bench/run.sh collects these lines into its summary.
goal() {
    local n=$1 what=$2 value=$3 op=$4 limit=$5 detail=${6:-}
    local verdict
    verdict=$(awk -v v="$value" -v l="$limit" -v op="$op" 'BEGIN {
        ok = (op == "<=") ? (v <= l) : (v >= l)
        print ok ? "met" : "NOT MET" }')
    printf 'goal %-3s %-58s %8s  (goal %s %s)  %-7s %s\n' "$n" "$what" "$value" "$op" "$limit" \
        "$verdict" "$detail"
}
