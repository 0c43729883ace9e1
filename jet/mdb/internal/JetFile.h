// JetFile: an open Jet database file with its header read: the pages, the layout of its format
// and the code page of its Jet 3 text. Shared by the database object and its cursors, so that a
// cursor stays valid however long its caller keeps it.
#pragma once

#include <memory>
#include <string>

#include "base/Env.h"
#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/mdb/internal/FileHeader.h"
#include "jet/mdb/internal/PageFile.h"

namespace jet::mdb {

class JetFile {
  public:
    // Opens `path` read-only; kNotFound when it does not exist, kCorrupt when it is no Jet file.
    static base::Result<std::shared_ptr<JetFile>> Open(base::Env* env, const std::string& path);

    PageFile& pages() { return pages_; }
    const JetFormat& format() const { return *header_.format; }
    const FileHeader& header() const { return header_; }
    const std::string& path() const { return pages_.path(); }
    // The codec of the file's Jet 3 text (shared, see TextCodec); null for Jet 4 files.
    base::Result<const base::TextCodec*> Codec() const;

    JetFile(std::unique_ptr<base::File> file, const FileHeader& header, std::uint64_t size);

  private:
    FileHeader header_;
    PageFile pages_;
};

}  // namespace jet::mdb
