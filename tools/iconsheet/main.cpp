// Renders each SVG given on the command line at 16 x 16 (and at 32 x 32), shows each
// rendering at its own size and magnified 8 times (nearest pixel) on a light and a dark
// ground, and writes the sheet as a PNG.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

static QImage Render(const QString& file, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: iconsheet out.png file.svg...\n");
        return 2;
    }
    const int count = argc - 2;
    const int magnify = 8;
    const int cellW = 16 * magnify * 2 + 32 + 32 + 40;
    const int cellH = 16 * magnify + 24;
    const int columns = 2;
    const int rows = (count + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_ARGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter p(&sheet);
    for (int i = 0; i < count; ++i) {
        const QString file = QString::fromLocal8Bit(argv[i + 2]);
        const QImage small = Render(file, 16);
        const QImage twice = Render(file, 32);
        const int x = (i % columns) * cellW + 4;
        const int y = (i / columns) * cellH + 4;
        p.setPen(Qt::black);
        p.drawText(x, y + 10, QFileInfo(file).completeBaseName());
        const QRect light(x, y + 16, 16 * magnify, 16 * magnify);
        const QRect dark(x + 16 * magnify + 4, y + 16, 16 * magnify, 16 * magnify);
        p.fillRect(dark, QColor(60, 60, 60));
        p.drawImage(light,
                    small.scaled(light.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        p.drawImage(dark, small.scaled(dark.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        p.drawImage(x + 2 * 16 * magnify + 12, y + 20, small);
        p.drawImage(x + 2 * 16 * magnify + 12, y + 44, twice);
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    return 0;
}
