// Status and Result: the explicit error values that every engine call returns.
// Nothing below the component layer throws; a failure travels up as a Status and becomes an
// exception only where the data-access components meet the program.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

// What kind of failure a Status reports. The provider maps each code to its numeric error code.
enum class Code : std::uint8_t {
    kOk = 0,
    kInvalidArgument,   // a caller asked for something that makes no sense
    kSyntax,            // a statement that does not parse
    kUnsupported,       // a statement or feature this provider does not handle
    kNotFound,          // a table, file or folder that does not exist
    kColumnNotFound,    // a column that the table does not have
    kCountMismatch,     // column lists of different lengths
    kTypeMismatch,      // a value that cannot be converted to the column's type
    kTooLong,           // a text or binary value longer than its field
    kOutOfRange,        // a number outside the range of its field
    kNotRepresentable,  // a character the code page cannot hold, a value a type cannot hold exactly
    kDuplicateKey,      // a key value that the table holds already
    kConflict,          // the row changed or vanished since it was read
    kInUse,             // the table is locked by another writer or reader
    kReadOnly,          // a write to something opened for reading only
    kCorrupt,           // a file whose content breaks the format
    kIoError,           // the operating system refused a read, write or other call
    kDiskFull,          // no space left on the device
    kTimeout,           // the statement ran longer than its time-out
    kInternal,          // a broken invariant of our own
};

// A result without a value: ok, or a code with a Japanese message (UTF-8) that names the object at
// fault. Cheap to copy when ok.
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

    static Status Ok() { return Status(); }

    bool ok() const { return code_ == Code::kOk; }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }

  private:
    Code code_ = Code::kOk;
    std::string message_;
};

// A value of type T, or the Status that explains why there is none. A Result is never made from
// an ok Status (that would be a success without a value): debug builds assert it, and release
// builds turn such a Status into a kInternal failure, so that the fault is reported, not hidden.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::move(value)) {}                  // NOLINT: implicit by design
    Result(Status status) : v_(Failure(std::move(status))) {}  // NOLINT: implicit by design

    bool ok() const { return std::holds_alternative<T>(v_); }
    const Status& status() const {
        static const Status kOkStatus;
        return ok() ? kOkStatus : std::get<Status>(v_);
    }
    // The value; only when ok().
    T& value() & {
        assert(ok());
        return std::get<T>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<T>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<T>(std::move(v_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

  private:
    static Status Failure(Status status) {
        assert(!status.ok() && "a Result made from an ok Status");
        if (status.ok()) return Status(Code::kInternal, "内部エラー: 値のない成功が返されました");
        return status;
    }

    std::variant<T, Status> v_;
};

}  // namespace base

// Returns the Status from the enclosing function when it is not ok.
#define RETURN_IF_ERROR(expr)                        \
    do {                                             \
        ::base::Status base_status_ = (expr);        \
        if (!base_status_.ok()) return base_status_; \
    } while (0)

#define BASE_CONCAT_INNER(a, b) a##b
#define BASE_CONCAT(a, b) BASE_CONCAT_INNER(a, b)
// ASSIGN_OR_RETURN(auto x, Foo()): assigns the value of a Result or returns its Status.
#define ASSIGN_OR_RETURN(lhs, expr) \
    ASSIGN_OR_RETURN_IMPL(BASE_CONCAT(base_result_, __LINE__), lhs, expr)
#define ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
    auto tmp = (expr);                        \
    if (!tmp.ok()) return tmp.status();       \
    lhs = std::move(tmp).value()
