#pragma once

#include <QString>
#include <functional>

// A per-document switch kept as text: every assignment runs the field's hook, whether or not the
// value changed.
class StateField {
public:
    using Hook = std::function<void(const QString&)>;

    explicit StateField(Hook hook) : hook_(std::move(hook)) {}

    StateField& operator=(const QString& value) {
        value_ = value;
        if (hook_) {
            hook_(value_);
        }
        return *this;
    }
    const QString& value() const { return value_; }
    operator const QString&() const { return value_; }
    bool operator==(const QString& other) const { return value_ == other; }

private:
    QString value_;
    Hook hook_;
};
