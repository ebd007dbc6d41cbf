// A window of another program that files are dragged out of, for the
// end-to-end scenarios: it shows a label naming the files given, and a
// press of the left button on it starts a drag of their URLs (text/uri-list)
// through the desktop's drag-and-drop protocol. Once the drag has ended the
// program prints what the target did ("copy", "move", "link" or "none") and
// stays two seconds more (the target asks for the data after the drop, and
// an owner gone would leave it waiting), then ends with status 0 when a
// target took the files.
//
//   drag_source FILE...

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class DragLabel : public QLabel {
public:
  explicit DragLabel(const QList<QUrl>& Urls) : urls_(Urls) {
    QStringList names;
    for (const QUrl& u : urls_) names << u.fileName();
    setText(QStringLiteral("Drag: ") + names.join(QStringLiteral(", ")));
    setAlignment(Qt::AlignCenter);
    setWindowTitle(QStringLiteral("drag source"));
    resize(220, 90);
  }

protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || dragging_) return;
    dragging_ = true;
    auto* data = new QMimeData;
    data->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    const char* said = done == Qt::CopyAction   ? "copy"
                       : done == Qt::MoveAction ? "move"
                       : done == Qt::LinkAction ? "link"
                                                : "none";
    std::printf("%s\n", said);
    std::fflush(stdout);
    const int status = done == Qt::IgnoreAction ? 1 : 0;
    QTimer::singleShot(2000, [status] { QCoreApplication::exit(status); });
  }

private:
  QList<QUrl> urls_;
  bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& a : app.arguments().mid(1)) urls << QUrl::fromLocalFile(QFileInfo(a).absoluteFilePath());
  if (urls.isEmpty()) {
    std::fprintf(stderr, "usage: drag_source FILE...\n");
    return 2;
  }
  DragLabel label(urls);
  label.move(0, 0);
  label.show();
  return app.exec();
}
