/*
 * Parses a picture size and renders one history graph offscreen into a PNG file.
 * writeHistoryPicture picks a graph controller by kind and sets its segment and page before its
 * view exists. It then puts the controller's title over the view in a frame that never appears on
 * screen. It pumps events until the controller has results or two minutes pass, checks the error
 * text, and waits briefly for late redraws. Only then does it grab the frame and save it. It
 * returns 0, or 1 after printing a line to standard error.
 */
#include "cli/HistoryPicture.h"

#include "charts/KZChartFonts.h"
#include "charts/QVChargeGraphViewController.h"
#include "charts/QVCycleGraphViewController.h"
#include "charts/QVPowerHistoryGraphViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

// Lets queued work, layouts and the graphs' delayed redraws run for `ms`.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool parsePictureSize(const QString& text, QSize* size)
{
    // Static, so it is compiled once. Each side allows at most five digits, which keeps toInt
    // below overflow; for example "800x600" gives 800 and 600, while "800x600px" or "800X600" do
    // not match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int w = match.captured(1).toInt();
    const int h = match.captured(2).toInt();
    // For example, "99x500" matches the pattern but fails this check; both sides must be from 100
    // to 4000.
    if (w < 100 || h < 100 || w > 4000 || h > 4000)
        return false;
    *size = QSize(w, h);
    return true;
}

int writeHistoryPicture(QVHistoryStore& store, const QString& kind, const QString& range, qint64 page,
                        const QString& path, const QSize& size)
{
    // Made without loading, so the first calculation is already the wanted page.
    std::shared_ptr<QVGraphViewController> controller;
    // Any kind other than "power" or "charge", including an unknown word, gets the cycle graph.
    if (kind == QLatin1String("power")) {
        auto power = std::make_shared<QVPowerHistoryGraphViewController>(&store);
        // An unknown or empty range falls back to Day; the charge and cycle graphs ignore the
        // range.
        const int segment = range == QLatin1String("week")    ? QVPowerHistoryGraphViewController::Week
                            : range == QLatin1String("month") ? QVPowerHistoryGraphViewController::Month
                            : range == QLatin1String("year")  ? QVPowerHistoryGraphViewController::Year
                                                              : QVPowerHistoryGraphViewController::Day;
        power->setSelectedSegment(segment);
        power->setPage(page);
        controller = power;
    } else if (kind == QLatin1String("charge")) {
        auto charge = std::make_shared<QVChargeGraphViewController>(&store);
        charge->setPage(page);
        controller = charge;
    } else {
        controller = std::make_shared<QVCycleGraphViewController>(&store);
    }
    // With animations off, the grabbed picture shows the finished graph rather than a point
    // partway through an animation.
    controller->setAnimationsEnabled(false);

    QWidget frame;
    // show() still runs polish and layout, so the widgets get their real geometry without a window
    // appearing.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAutoFillBackground(true);
    QPalette palette(QColor(0xEC, 0xEC, 0xEC), QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    frame.setPalette(palette);
    auto* layout = new QVBoxLayout(&frame);
    // 8 pixels above the title and 4 between the title and the graph; there are no side or bottom
    // margins.
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(4);

    QWidget* view = controller->view();   // loads and starts the calculation
    auto* title = new QLabel(controller->windowTitle(), &frame);
    title->setFont(KZBoldSystemFont(13));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // Stretch 1 gives the graph all the height the title does not take.
    layout->addWidget(view, 1);
    frame.resize(size);
    frame.show();

    QElapsedTimer waited;
    waited.start();
    // 120'000 ms is two minutes. WaitForMoreEvents blocks instead of spinning, and the 50 ms cap
    // makes the loop recheck the deadline even when no events come.
    while (!controller->hasResults() && waited.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!controller->hasResults()) {
        std::fprintf(stderr, "voltara history: the %s history took too long to calculate\n", qPrintable(kind));
        return 1;
    }
    // A finished calculation can still carry an error, so results alone do not mean a graph is
    // drawn.
    if (!controller->errorText().isEmpty()) {
        std::fprintf(stderr, "voltara history: cannot read the history: %s\n", qPrintable(controller->errorText()));
        return 1;
    }
    // The graphs redraw after a delay once results arrive, so a grab taken right away could show
    // the older state.
    settle(150);
    // grab() paints the widget tree into a pixmap even though the frame is not on screen.
    const QPixmap picture = frame.grab();
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "voltara history: cannot write %s\n", qPrintable(path));
        return 1;
    }
    frame.hide();
    return 0;
}
