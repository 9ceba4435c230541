// Renders SVG drawings into the picture format their output names ask for (.png, .ico), and
// turns pictures into another format.
//   render_art INPUT.svg OUTPUT SIZE            one drawing, SIZE by SIZE pixels; a drawing that
//                                               is not square (a banner, a background) at its
//                                               own size, one pixel per unit of its view box
//   render_art --into DIR WIDTHxHEIGHT IN.svg...  each drawing as DIR/<its name>.png
//   render_art --convert INPUT OUTPUT           the picture INPUT, pixel for pixel, in OUTPUT's
//                                               format

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(const QString& input, const QString& output, const QSize& size, int quality) {
    QSvgRenderer renderer(input);
    if (!renderer.isValid() || size.isEmpty()) {
        std::fprintf(stderr, "render_art: cannot read %s\n", qPrintable(input));
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(output, nullptr, quality)) {
        std::fprintf(stderr, "render_art: cannot write %s\n", qPrintable(output));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("--into")) {
        const QStringList wh = args[2].split(QLatin1Char('x'));
        const QSize size = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
        bool ok = true;
        for (const QString& input : args.mid(3)) {
            const QString output = args[1] + QLatin1Char('/') +
                                   QFileInfo(input).completeBaseName() + QStringLiteral(".png");
            // Compressed: the flags are many and are drawn small.
            ok = render(input, output, size, -1) && ok;
        }
        return ok ? 0 : 1;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--convert")) {
        const QImage image(args[1]);
        if (image.isNull()) {
            std::fprintf(stderr, "render_art: cannot read %s\n", qPrintable(args[1]));
            return 1;
        }
        if (!image.save(args[2])) {
            std::fprintf(stderr, "render_art: cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        return 0;
    }
    if (args.size() != 3) {
        std::fprintf(stderr,
                     "usage: render_art INPUT.svg OUTPUT SIZE\n"
                     "       render_art --into DIR WIDTHxHEIGHT INPUT.svg...\n"
                     "       render_art --convert INPUT OUTPUT\n");
        return 2;
    }
    const int size = args[2].toInt();
    const QSize own = QSvgRenderer(args[0]).defaultSize();
    const QSize out = own.isValid() && own.width() != own.height() ? own : QSize(size, size);
    // Lossless in every format: a lossy format's top quality; a PNG, always lossless, at its
    // default compression (a PNG's "quality" is its compression, and 100 stores it uncompressed).
    const int quality = args[1].endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? -1 : 100;
    return render(args[0], args[1], out, quality) ? 0 : 1;
}
