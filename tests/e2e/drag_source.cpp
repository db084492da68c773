// A file manager's drag, for the end-to-end tests: a window titled "drag source" that starts a
// drag of the files named on the command line (their file: addresses, and the addresses as text,
// as file managers offer them) when the mouse is pressed in it, and ends a little after the drop.
//   drag_source FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {
class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(200, 200);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        QStringList text;
        for (const QUrl& url : urls_) {
            text << url.toString();
        }
        data->setText(text.join(u'\n'));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        // The drop is sent before the target asks for the data: it is served a while longer.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> urls_;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    }
    Source source(urls);
    source.move(0, 0);
    source.show();
    return app.exec();
}
