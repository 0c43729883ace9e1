// The text that the standard error box shows for an exception.
#pragma once

#include <QString>

class Exception;

// A non-empty text whose last character sorts after "." gets a "." appended: texts ending in
// ".", "!", ")" or a line break stay as they are; a letter, a digit, "?" or "。" gets the ".".
QString WithClosingPeriod(QString text);

// The message of the innermost exception of the chain, or the exception's own when that one is
// empty, with the closing period.
QString ExceptionBoxText(const Exception& e);
