// The reference window of bench/window_start.sh: a bare Qt Quick Controls window. Prints
//   FIRST_FRAME epoch_us=...
// when its first frame has been swapped, and ends (as QUENMARK_WINDOW_BENCHMARK=0 ends the program
// at its first frame with cards).

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // Qt 6.4 has no default for built-in modules
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/QuenmarkBenchProbe/Probe.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects()[0]);
    if (!window)
        return 1;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [once] {
        QObject::disconnect(*once);
        const long long epochUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
        std::printf("FIRST_FRAME epoch_us=%lld\n", epochUs);
        std::fflush(stdout);
        std::_Exit(0);
    }, Qt::DirectConnection);
    return app.exec();
}
