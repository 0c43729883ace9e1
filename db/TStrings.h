// TStrings: an ordered list of text lines with a change notification, as the SQL property of a
// query uses it. Text() joins every line followed by CR LF, the last one included.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TStrings {
  public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return static_cast<int>(lines_.size()); }
    // The line at index (0-based); throws EListError-style EDatabaseError when out of range.
    QString Strings(int index) const;
    void Clear();
    // Appends one line and returns its index.
    int Add(const QString& line);
    void Delete(int index);
    // All lines, each followed by CR LF.
    QString Text() const;
    // Replaces the lines by those of text (split at CR LF, LF or CR; a final break adds no line).
    void SetText(const QString& text);

    // Called after every change of the list (not when Clear finds it empty already).
    std::function<void()> OnChange;

  private:
    void Changed();
    QStringList lines_;
};
