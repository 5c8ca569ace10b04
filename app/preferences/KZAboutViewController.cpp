#include "app/preferences/KZAboutViewController.h"

#include "ui_KZAboutViewController.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

KZAboutViewController::KZAboutViewController() = default;
KZAboutViewController::~KZAboutViewController() = default;

void KZAboutViewController::setupUi(QWidget* view)
{
    ui = std::make_unique<Ui::KZAboutViewController>();
    ui->setupUi(view);
}

QUrl KZAboutViewController::faqAddress()
{
    // The address comes from the VOLTARA_FAQ_URL build macro; the other three address functions
    // work the same way.
    return QUrl(QStringLiteral(VOLTARA_FAQ_URL));
}

QUrl KZAboutViewController::fanAddress()
{
    return QUrl(QStringLiteral(VOLTARA_FAN_URL));
}

QUrl KZAboutViewController::twitterAddress()
{
    return QUrl(QStringLiteral(VOLTARA_SOCIAL_URL));
}

QUrl KZAboutViewController::orlentAddress()
{
    return QUrl(QStringLiteral(VOLTARA_MAKER_URL));
}

QString KZAboutViewController::copyrightText(const QString& designed, int year)
{
    QString text = designed;
    // Each occurrence of CURRENT_YEAR is replaced, not only the first; text without it comes back
    // unchanged.
    return text.replace(QStringLiteral("CURRENT_YEAR"), QString::number(year));
}

void KZAboutViewController::kz_viewDidLoad()
{
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the label is hidden instead of showing an empty area.
    if (!icon.isNull())
        ui->appIconView->setPixmap(icon.pixmap(64, 64));
    else
        ui->appIconView->hide();
    ui->appNameLabel->setText(QApplication::applicationDisplayName());
    ui->appVersionLabel->setText(QStringLiteral("Version %1").arg(QStringLiteral(VOLTARA_VERSION)));
    // The Gregorian year of today, in the local time zone.
    ui->copyrightLabel->setText(copyrightText(ui->copyrightLabel->text(), QDate::currentDate().year()));

    // The lambdas are bound with this as context, so the connections end when the controller is
    // destroyed.
    connect(ui->faqButton, &QPushButton::clicked, this, [this] { faqButtonPressed(); });
    connect(ui->fanButton, &QPushButton::clicked, this, [this] { fanButtonPressed(); });
    connect(ui->twitterButton, &QPushButton::clicked, this, [this] { twitterButtonPressed(); });
    connect(ui->orlentButton, &QPushButton::clicked, this, [this] { orlentButtonPressed(); });
    // The view grows to fit its contents but never shrinks below a size it already has.
    view()->resize(view()->sizeHint().expandedTo(view()->size()));
}

void KZAboutViewController::faqButtonPressed()
{
    QDesktopServices::openUrl(faqAddress());
}

void KZAboutViewController::fanButtonPressed()
{
    QDesktopServices::openUrl(fanAddress());
}

void KZAboutViewController::twitterButtonPressed()
{
    QDesktopServices::openUrl(twitterAddress());
}

void KZAboutViewController::orlentButtonPressed()
{
    QDesktopServices::openUrl(orlentAddress());
}

QLabel* KZAboutViewController::appNameLabel() const { return ui->appNameLabel; }
QLabel* KZAboutViewController::appVersionLabel() const { return ui->appVersionLabel; }
QLabel* KZAboutViewController::copyrightLabel() const { return ui->copyrightLabel; }
QPushButton* KZAboutViewController::faqButton() const { return ui->faqButton; }
QPushButton* KZAboutViewController::fanButton() const { return ui->fanButton; }
QPushButton* KZAboutViewController::twitterButton() const { return ui->twitterButton; }
QPushButton* KZAboutViewController::orlentButton() const { return ui->orlentButton; }
