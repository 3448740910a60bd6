// The picture decoder of the rows: pictures kept at the size the window draws them, files with the
// same bytes sharing one decoded image, and what does not decode, or is absurdly large, staying
// absent.

#include "ViewModels/ImagePictureLoader.h"

#include "ViewModelTestSupport.h"

#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>

#include <vector>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

void AppendLe16(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// An animated GIF of `size`, one frame per colour, each frame the whole picture in its colour.
// LZW with a flat dictionary of four colours: a frame of a million pixels compresses to a few KB.
QByteArray Gif(QSize size, const QList<QColor>& frames)
{
    QList<QColor> palette;
    for (const QColor& colour : frames)
        if (!palette.contains(colour))
            palette.append(colour);
    Q_ASSERT(palette.size() <= 4);
    QByteArray gif("GIF89a");
    AppendLe16(gif, size.width());
    AppendLe16(gif, size.height());
    gif.append(char(0x81)); // a global table of 4 colours
    gif.append('\0').append('\0');
    for (int i = 0; i < 4; ++i) {
        const QColor colour = palette.value(i, Qt::black);
        gif.append(char(colour.red())).append(char(colour.green())).append(char(colour.blue()));
    }
    constexpr int MinCodeSize = 2;
    constexpr int ClearCode = 1 << MinCodeSize;
    for (const QColor& colour : frames) {
        gif.append("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8); // 1/10 s, keep the frame
        gif.append(char(0x2C));
        AppendLe16(gif, 0);
        AppendLe16(gif, 0);
        AppendLe16(gif, size.width());
        AppendLe16(gif, size.height());
        gif.append('\0');
        gif.append(char(MinCodeSize));
        QByteArray data;
        quint32 bits = 0;
        int bitCount = 0;
        int codeSize = MinCodeSize + 1;
        auto write = [&](int code) {
            bits |= quint32(code) << bitCount;
            bitCount += codeSize;
            while (bitCount >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                bitCount -= 8;
            }
        };
        std::vector<int> next(4096 * 4, -1); // code × colour → code
        int maxCode = ClearCode + 1;
        write(ClearCode);
        const int index = int(palette.indexOf(colour));
        const qint64 pixels = qint64(size.width()) * size.height();
        int current = index;
        for (qint64 p = 1; p < pixels; ++p) {
            if (const int found = next[std::size_t(current) * 4 + std::size_t(index)]; found >= 0) {
                current = found;
                continue;
            }
            write(current);
            ++maxCode;
            next[std::size_t(current) * 4 + std::size_t(index)] = maxCode;
            if (maxCode >= (1 << codeSize))
                ++codeSize;
            if (maxCode == 4095) {
                write(ClearCode);
                std::fill(next.begin(), next.end(), -1);
                codeSize = MinCodeSize + 1;
                maxCode = ClearCode + 1;
            }
            current = index;
        }
        write(current);
        write(ClearCode);
        codeSize = MinCodeSize + 1;
        write(ClearCode + 1);
        if (bitCount > 0)
            data.append(char(bits & 0xff));
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size())).append(block);
        }
        gif.append('\0');
    }
    gif.append(char(0x3B));
    return gif;
}

// A PNG of one bit a pixel: large pictures stay cheap to make.
QByteArray MonoPng(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(1);
    return PngBytes(image);
}

} // namespace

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
        // A strip is not kept at its full length to fill the thumbnail: four card widths at most.
        QTest::newRow("a strip longer than four cards") << QSize(60000, 44) << 1.0 << QSize(1048, 1);
        QTest::newRow("the strip at ratio 2") << QSize(60000, 44) << 2.0 << QSize(2096, 2);
        QTest::newRow("a tall strip") << QSize(44, 60000) << 1.0 << QSize(1, 1048);
        QTest::newRow("just four cards long") << QSize(1048, 44) << 1.0 << QSize(1048, 44);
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

    void stripsAndAnimations_keptSmall_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("kept");
        const QList<QColor> frames = QList<QColor>{Qt::darkCyan} + QList<QColor>(39, Qt::darkRed);
        QTest::newRow("wide PNG") << Png(60000, 44) << 1.0 << QSize(1048, 1);
        QTest::newRow("wide PNG at ratio 2") << Png(60000, 44) << 2.0 << QSize(2096, 2);
        QTest::newRow("tall PNG") << Png(44, 60000) << 1.0 << QSize(1, 1048);
        QTest::newRow("wide GIF of 40 frames") << Gif(QSize(30000, 44), frames) << 1.0 << QSize(1048, 2);
        QTest::newRow("large GIF of 40 frames") << Gif(QSize(2000, 2000), frames) << 1.0 << QSize(143, 143);
    }

    void stripsAndAnimations_keptSmall()
    {
        QFETCH(QByteArray, file);
        QFETCH(qreal, ratio);
        QFETCH(QSize, kept);
        QVERIFY2(file.size() < 200 * 1024, qPrintable(QString::number(file.size())));
        const ImagePictureLoader loader(m_dir.path() + QLatin1Char('/'), ratio);
        const std::optional<QImage> picture = loader.LoadFile(Write(QStringLiteral("picture"), file));
        QVERIFY(picture);
        QCOMPARE(picture->size(), kept);
        // Never more than a card's picture area costs in full colour.
        const qsizetype bound = qsizetype(262 * 143 * 4 * ratio * ratio);
        QVERIFY2(picture->sizeInBytes() <= bound, qPrintable(QString::number(picture->sizeInBytes())));
        // The first frame, in its own colour.
        QCOMPARE(picture->pixelColor(kept.width() / 2, kept.height() / 2).rgb(), QColor(Qt::darkCyan).rgb());
    }

    void absurdSizes_noPicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("picture");
        QTest::newRow("65,535 wide: the longest side taken") << Png(65535, 1) << true;
        QTest::newRow("65,536 wide") << Png(65536, 1) << false;
        QTest::newRow("70,000 tall") << Png(1, 70000) << false;
        QTest::newRow("4,096 × 4,096: the most pixels taken") << MonoPng(4096, 4096) << true;
        QTest::newRow("4,097 × 4,096") << MonoPng(4097, 4096) << false;
        // GIF cannot decode at a smaller size: the largest one taken fits Qt's allocation limit whole.
        QTest::newRow("a GIF of 4,096 × 4,096") << Gif(QSize(4096, 4096), {Qt::darkCyan, Qt::darkRed}) << true;
        QTest::newRow("a GIF of 4,097 × 4,097") << Gif(QSize(4097, 4097), {Qt::darkCyan, Qt::darkRed}) << false;
    }

    void absurdSizes_noPicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, picture);
        QVERIFY(!file.isEmpty());
        const ImagePictureLoader loader(m_dir.path() + QLatin1Char('/'), 1);
        const std::optional<QImage> kept = loader.LoadFile(Write(QStringLiteral("absurd.png"), file));
        QCOMPARE(kept.has_value(), picture);
        // Qt's own limit backs the header check: the largest picture taken, in full colour.
        QCOMPARE(QImageReader::allocationLimit(), 64);
        if (kept)
            QVERIFY(kept->width() <= ImagePictureLoader::MaxKeptSide && kept->height() <= ImagePictureLoader::MaxKeptSide);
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

QUENMARK_VIEWMODEL_TEST_CLASS(ImagePictureLoaderTests)
#include "ImagePictureLoaderTests.moc"
