// EDatabaseError: a failure found by the data-access components themselves (a field that does
// not exist, an edit outside edit mode, a query with no connection), as opposed to one reported
// by the provider. The message names the component or field at fault.
#pragma once

#include "db/Exception.h"

class EDatabaseError : public Exception {
  public:
    explicit EDatabaseError(QString message) : Exception(std::move(message)) {}
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};
