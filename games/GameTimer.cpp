/*
 * Wraps a QTimer as a game timer that tolerates the loss of its owner. The QTimer is a child of
 * the owner, and the QPointer turns null if the owner deletes it first, so later calls and the
 * destructor do nothing.
 */
#include "games/GameTimer.h"

#include <QPointer>
#include <QTimer>

namespace {
class QtGameTimer final : public GameTimer {
public:
    QtGameTimer(QObject* owner, int intervalMs, std::function<void()> tick)
        : timer_(new QTimer(owner)) {
        timer_->setInterval(intervalMs);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
    }
    ~QtGameTimer() override { delete timer_; }
    void start() override {
        // QTimer::start() on a running timer would begin its interval anew.
        if (timer_ && !timer_->isActive()) {
            timer_->start();
        }
    }
    void stop() override {
        if (timer_) {
            timer_->stop();
        }
    }
    bool isActive() const override { return timer_ && timer_->isActive(); }

private:
    QPointer<QTimer> timer_;
};
}  // namespace

std::unique_ptr<GameTimer> QtTimerSource::make(int intervalMs, std::function<void()> tick) {
    return std::make_unique<QtGameTimer>(owner_, intervalMs, std::move(tick));
}
