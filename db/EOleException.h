// EOleException: a failure reported by the data provider. The message is the provider's own
// description; ErrorCode is the provider's numeric error code (a 32-bit failure value) and Source
// names who reported it.
#pragma once

#include <cstdint>

#include "base/Status.h"
#include "db/Exception.h"

class EOleException : public Exception {
  public:
    EOleException(QString message, std::int32_t errorCode, QString source,
                  QString helpFile = QString(), int helpContext = 0);
    QString ClassName() const override { return QStringLiteral("EOleException"); }

    std::int32_t ErrorCode() const { return error_code_; }
    const QString& Source() const { return source_; }
    const QString& HelpFile() const { return help_file_; }
    int HelpContext() const { return help_context_; }

    // The exception for a failed provider call: message from the status, code from its kind.
    static EOleException FromStatus(const base::Status& status, const QString& source);
    // The numeric error code reported for each kind of failure.
    static std::int32_t ErrorCodeOf(base::Code code);

  private:
    std::int32_t error_code_;
    QString source_;
    QString help_file_;
    int help_context_;
};
