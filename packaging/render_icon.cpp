// Renders the program's SVG icon as a square PNG of each size asked for:
//   render_icon ICON.svg OUT_FOLDER SIZE...   (OUT_FOLDER/<n>x<n>/apps/pqdesk.png)
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Exit codes: 2 for missing arguments or a bad size, 1 for an unreadable icon or a failed write, 0
// when each size was written. Sizes are handled one by one, so those before a failure are already
// on disk.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: render_icon ICON.svg OUT_FOLDER SIZE...\n", stderr);
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    if (size <= 0) return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill, places the icon leaves bare
    // would hold garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    // The painter has to finish with the image before it is saved.
    painter.end();
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    const QString path = out.filePath(folder + QStringLiteral("/pqdesk.png"));
    if (!out.mkpath(folder) || !image.save(path, "PNG")) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
