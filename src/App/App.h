#pragma once

#include "ViewModels/MainServices.h"
#include "ViewModels/WindowPlacement.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

namespace Quenmark {

class MainViewModel;

// The windowed application: its application-wide settings (name, dark variant, the standard style
// under the program's own sheet) applied to the QGuiApplication, and what Start() does once that
// exists: the main view model, the main window bound to it, and the first refresh, started without
// waiting.
class App {
public:
    // Applies the application-wide settings: the name "The Installer", the dark variant (Fusion
    // with the theme's dark palette; Qt 6.4 has no colour-scheme request, so the palette is the
    // dark variant), and the style order: Qt's standard style first, the program's QuenmarkTheme
    // (the themed controls) over it.
    explicit App(QGuiApplication& application);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates the view model and the window (QQmlApplicationEngine), joins them, places the window
    // (where it was at its last close if that still fits a screen, else sized to fit the primary
    // screen, WindowPlacement), starts the first refresh and shows the window. False when the
    // window could not be built (a QML module missing at run time); Qt has printed why.
    bool Start(MainServices services = MainServices::ForSite());

    QQuickWindow* Window() const { return m_window; }
    MainViewModel* ViewModel() const { return m_viewModel.get(); }

    // Saves the window's place (its normal geometry and whether it is maximised) with the
    // settings; runs when the window closes.
    void RememberWindow();

private:
    WindowPlacement::Placement PlaceWindow();

    std::unique_ptr<QObject> m_placeWatch; // the context of the connections that follow the window
    QRect m_normalGeometry;
    QRect m_previousNormalGeometry;
    std::unique_ptr<MainViewModel> m_viewModel;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

} // namespace Quenmark
