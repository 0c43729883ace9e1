// Provider failures as exceptions, and the numeric code of each kind of failure.
#include "db/EOleException.h"

EOleException::EOleException(QString message, std::int32_t errorCode, QString source,
                             QString helpFile, int helpContext)
    : Exception(std::move(message)),
      error_code_(errorCode),
      source_(std::move(source)),
      help_file_(std::move(helpFile)),
      help_context_(helpContext) {}

EOleException EOleException::FromStatus(const jet::Status& status, const QString& source) {
    return EOleException(QString::fromStdString(status.message()), ErrorCodeOf(status.code()),
                         source);
}

std::int32_t EOleException::ErrorCodeOf(jet::Code code) {
    auto hr = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    switch (code) {
        case jet::Code::kOk:
            return 0;
        case jet::Code::kSyntax:
        case jet::Code::kCountMismatch:
            return hr(0x80040E14);  // errors in the command
        case jet::Code::kUnsupported:
            return hr(0x80040E53);  // not supported
        case jet::Code::kNotFound:
            return hr(0x80040E37);  // no such table
        case jet::Code::kColumnNotFound:
            return hr(0x80040E10);  // a name with no value
        case jet::Code::kTypeMismatch:
            return hr(0x80040E07);  // cannot convert
        case jet::Code::kTooLong:
        case jet::Code::kOutOfRange:
            return hr(0x80040E57);  // data overflow
        case jet::Code::kNotRepresentable:
            return hr(0x80040E21);  // errors occurred
        case jet::Code::kDuplicateKey:
            return hr(0x80040E2F);  // integrity violation
        case jet::Code::kConflict:
            return hr(0x80040E38);  // concurrency violation
        case jet::Code::kInUse:
            return hr(0x80040E40);  // table in use
        case jet::Code::kReadOnly:
            return hr(0x80040E09);  // permission denied
        case jet::Code::kTimeout:
            return hr(0x80040E31);  // time limit reached
        case jet::Code::kInvalidArgument:
        case jet::Code::kCorrupt:
        case jet::Code::kIoError:
        case jet::Code::kDiskFull:
        case jet::Code::kInternal:
            break;
    }
    return hr(0x80004005);  // unspecified failure
}
