// Provider failures as exceptions, and the numeric code of each kind of failure.
#include "db/EOleException.h"

EOleException::EOleException(QString message, std::int32_t errorCode, QString source,
                             QString helpFile, int helpContext)
    : Exception(std::move(message)),
      error_code_(errorCode),
      source_(std::move(source)),
      help_file_(std::move(helpFile)),
      help_context_(helpContext) {}

EOleException EOleException::FromStatus(const base::Status& status, const QString& source) {
    return EOleException(QString::fromStdString(status.message()), ErrorCodeOf(status.code()),
                         source);
}

std::int32_t EOleException::ErrorCodeOf(base::Code code) {
    auto hr = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    switch (code) {
        case base::Code::kOk:
            return 0;
        case base::Code::kSyntax:
        case base::Code::kCountMismatch:
            return hr(0x80040E14);  // errors in the command
        case base::Code::kUnsupported:
            return hr(0x80040E53);  // not supported
        case base::Code::kNotFound:
            return hr(0x80040E37);  // no such table
        case base::Code::kColumnNotFound:
            return hr(0x80040E10);  // a name with no value
        case base::Code::kTypeMismatch:
            return hr(0x80040E07);  // cannot convert
        case base::Code::kTooLong:
        case base::Code::kOutOfRange:
            return hr(0x80040E57);  // data overflow
        case base::Code::kNotRepresentable:
            return hr(0x80040E21);  // errors occurred
        case base::Code::kDuplicateKey:
            return hr(0x80040E2F);  // integrity violation
        case base::Code::kConflict:
            return hr(0x80040E38);  // concurrency violation
        case base::Code::kInUse:
            return hr(0x80040E40);  // table in use
        case base::Code::kReadOnly:
            return hr(0x80040E09);  // permission denied
        case base::Code::kTimeout:
            return hr(0x80040E31);  // time limit reached
        case base::Code::kInvalidArgument:
        case base::Code::kCorrupt:
        case base::Code::kIoError:
        case base::Code::kDiskFull:
        case base::Code::kInternal:
            break;
    }
    return hr(0x80004005);  // unspecified failure
}
