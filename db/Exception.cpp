// Exception chain helpers.
#include "db/Exception.h"

// Keeps the converted text in the exception itself, so the pointer from what() outlives the call,
// and follows inner exceptions to the last.
const char* Exception::what() const noexcept {
    what_ = message_.toStdString();
    return what_.c_str();
}

const Exception* Exception::GetBaseException() const {
    const Exception* e = this;
    while (e->InnerException()) e = e->InnerException();
    return e;
}
