// quarn_iconsizes: writes the program's icon at the sizes of the hicolor icon theme.
//   quarn_iconsizes SOURCE.png OUTPUT-FOLDER NAME SIZE...
// makes OUTPUT-FOLDER/<size>x<size>/apps/NAME.png for every SIZE. Runs at build time; needs
// no display (QImage only).
#include <QDir>
#include <QImage>
#include <QTextStream>

int main(int argc, char** argv) {
    QTextStream err(stderr);
    if (argc < 5) {
        err << "usage: quarn_iconsizes SOURCE.png OUTPUT-FOLDER NAME SIZE...\n";
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        err << "quarn_iconsizes: cannot read " << argv[1] << "\n";
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size <= 0) {
            err << "quarn_iconsizes: bad size " << argv[i] << "\n";
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        QDir().mkpath(dir);
        // The picture at its own size is copied unchanged; others are smoothly rescaled.
        const QImage scaled =
            source.size() == QSize(size, size)
                ? source
                : source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        if (!scaled.save(file, "PNG")) {
            err << "quarn_iconsizes: cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
