// The picture decoder of the rows: pictures kept at the size the window draws them, files with the
// same bytes sharing one decoded image, and what does not decode staying absent.

#include "ViewModels/ImagePictureLoader.h"

#include "ViewModelTestSupport.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

using namespace Quenmark;
using namespace Quenmark::Testing;

class ImagePictureLoaderTests : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        WriteBytes(path, bytes);
        return path;
    }

private slots:
    void shownSize_data()
    {
        QTest::addColumn<QSize>("file");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("kept");
        // Wide pictures are bounded by the card's height, tall ones by the thumbnail's width.
        QTest::newRow("the packaged size") << QSize(512, 288) << 1.0 << QSize(254, 143);
        QTest::newRow("on a screen of ratio 2") << QSize(1024, 576) << 2.0 << QSize(508, 286);
        QTest::newRow("ratio 3, no larger than the file") << QSize(512, 288) << 3.0 << QSize(512, 288);
        QTest::newRow("a wide strip") << QSize(2000, 100) << 1.0 << QSize(880, 44);
        QTest::newRow("tall") << QSize(300, 3000) << 1.0 << QSize(44, 440);
        QTest::newRow("smaller than the card") << QSize(200, 100) << 1.0 << QSize(200, 100);
        QTest::newRow("square") << QSize(1000, 1000) << 1.0 << QSize(143, 143);
        QTest::newRow("empty") << QSize(0, 0) << 1.0 << QSize(0, 0);
    }

    void shownSize()
    {
        QFETCH(QSize, file);
        QFETCH(qreal, ratio);
        QFETCH(QSize, kept);
        QCOMPARE(ImagePictureLoader::ShownSize(file, ratio), kept);
    }

    void largeFile_keptAtShownSize_smallOneAsItIs()
    {
        const ImagePictureLoader loader(m_dir.path() + QLatin1Char('/'), 1);
        const std::optional<QImage> large = loader.LoadFile(Write(QStringLiteral("large.png"), Png(1024, 576)));
        QVERIFY(large);
        QCOMPARE(large->size(), QSize(254, 143));
        QCOMPARE(large->pixelColor(127, 71), QColor(Qt::darkCyan));
        const std::optional<QImage> small = loader.LoadFile(Write(QStringLiteral("small.png"), Png(7, 5)));
        QVERIFY(small);
        QCOMPARE(small->size(), QSize(7, 5));
    }

    void palettePicture_scaledInFullColour()
    {
        // A palette picture whose 256 colours all occur: at the kept size its pixels blend into
        // more colours than any palette holds. Scaled within a palette, they would be dithered.
        QImage picture(1024, 576, QImage::Format_Indexed8);
        QList<QRgb> palette;
        for (int i = 0; i < 256; ++i)
            palette.append(qRgb(i, 255 - i, (i * 5) % 256));
        picture.setColorTable(palette);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, uint((x * 7 + y * 13) % 256));
        const QByteArray bytes = PngBytes(picture);
        QVERIFY(!bytes.isEmpty());
        const ImagePictureLoader loader(m_dir.path() + QLatin1Char('/'), 1);
        const std::optional<QImage> kept = loader.LoadFile(Write(QStringLiteral("palette.png"), bytes));
        QVERIFY(kept);
        QCOMPARE(kept->size(), QSize(254, 143));
        QSet<QRgb> colours;
        for (int y = 0; y < kept->height(); ++y)
            for (int x = 0; x < kept->width(); ++x)
                colours.insert(kept->pixel(x, y));
        QVERIFY2(colours.size() > 256, qPrintable(QString::number(colours.size())));
    }

    void sameBytes_shareOneImage_otherBytesDoNot()
    {
        const ImagePictureLoader loader(m_dir.path() + QLatin1Char('/'), 1);
        const QByteArray picture = Png(600, 300);
        const std::optional<QImage> a = loader.LoadFile(Write(QStringLiteral("a.png"), picture));
        const std::optional<QImage> b = loader.LoadFile(Write(QStringLiteral("b.png"), picture));
        // A packaged picture with the same bytes as a cached file is the same image too.
        const std::optional<QImage> packaged = loader.LoadEmbedded(QStringLiteral("b"));
        const std::optional<QImage> other = loader.LoadFile(Write(QStringLiteral("c.png"), Png(600, 300, Qt::darkRed)));
        QVERIFY(a && b && packaged && other);
        QCOMPARE(a->cacheKey(), b->cacheKey());
        QCOMPARE(a->cacheKey(), packaged->cacheKey());
        QVERIFY(other->cacheKey() != a->cacheKey());
        QCOMPARE(other->pixelColor(10, 10), QColor(Qt::darkRed));
    }

    void notAPicture_absent()
    {
        const ImagePictureLoader loader(m_dir.path() + QLatin1Char('/'), 1);
        QVERIFY(!loader.LoadFile(Write(QStringLiteral("text.png"), "<html>not found</html>")));
        QVERIFY(!loader.LoadFile(Write(QStringLiteral("empty.png"), {})));
        QVERIFY(!loader.LoadFile(m_dir.filePath(QStringLiteral("missing.png"))));
        QVERIFY(!loader.LoadEmbedded(QStringLiteral("missing")));
    }
};

QUENMARK_VIEWMODEL_TEST_MAIN(ImagePictureLoaderTests)
#include "ImagePictureLoaderTests.moc"
