// TParameters: the parameters of a query's statement. With ParamCheck on, a colon outside quotes
// ('...', "..." or [...]) followed by a name marks a parameter; "::" stands for one colon. The
// statement reaches the provider with each marker replaced by "?" and the values passed beside
// it, never written into the text.
#pragma once

#include <QString>
#include <QVariant>
#include <vector>

class TParameter {
  public:
    explicit TParameter(QString name) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& value) {
        value_ = value;
        assigned_ = true;
    }
    bool Assigned() const { return assigned_; }

  private:
    QString name_;
    QVariant value_;
    bool assigned_ = false;
};

class TParameters {
  public:
    struct Parsed {
        QString text;                // the statement with "?" for each marker
        std::vector<QString> names;  // the marker names, in order (repeats kept)
    };
    // Finds the markers of a statement.
    static Parsed Parse(const QString& sql);

    int Count() const { return static_cast<int>(items_.size()); }
    TParameter& Items(int index) { return items_.at(static_cast<size_t>(index)); }
    // The named parameter (case-insensitive), or null.
    TParameter* FindParam(const QString& name);
    // EDatabaseError naming the parameter when there is none.
    TParameter& ParamByName(const QString& name);
    void Clear() { items_.clear(); }
    // Makes the list from the markers, keeping the values of parameters whose names remain.
    void Rebuild(const std::vector<QString>& names);

  private:
    std::vector<TParameter> items_;
};
