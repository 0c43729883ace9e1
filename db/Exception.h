// Exception: the base of every failure the components raise, with its message. EAbort is the
// silent exception that ends a handler without a report.
#pragma once

#include <QString>
#include <exception>
#include <memory>

#include "db/Component.h"

class Exception : public TObject, public std::exception {
  public:
    explicit Exception(QString message) : message_(std::move(message)) {}
    QString ClassName() const override { return QStringLiteral("Exception"); }
    const QString& Message() const { return message_; }
    const char* what() const noexcept override;

    // The exception this one was raised while handling, or null.
    const Exception* InnerException() const { return inner_.get(); }
    // The innermost exception of the chain (this one when there is no inner exception).
    const Exception* GetBaseException() const;
    void SetInnerException(std::shared_ptr<const Exception> inner) { inner_ = std::move(inner); }

  private:
    QString message_;
    mutable std::string what_;
    std::shared_ptr<const Exception> inner_;
};

class EAbort : public Exception {
  public:
    explicit EAbort(QString message = QString()) : Exception(std::move(message)) {}
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};
