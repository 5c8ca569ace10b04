#pragma once

#include "toolkit/KZViewController.h"

#include <QUrl>

#include <memory>

namespace Ui {
class KZAboutViewController;
}
class QLabel;
class QPushButton;

// The about pane: the application's name, version and copyright, and four links.
class KZAboutViewController : public KZViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "KZAboutViewController")
public:
    KZAboutViewController();
    ~KZAboutViewController() override;

    void kz_viewDidLoad() override;

    // The links (build settings).
    static QUrl faqAddress();
    static QUrl fanAddress();
    static QUrl twitterAddress();
    static QUrl orlentAddress();

    void faqButtonPressed();
    void fanButtonPressed();
    void twitterButtonPressed();
    void orlentButtonPressed();

    // The designed copyright text with every "CURRENT_YEAR" replaced by `year`.
    static QString copyrightText(const QString& designed, int year);

    QLabel* appNameLabel() const;
    QLabel* appVersionLabel() const;
    QLabel* copyrightLabel() const;
    QPushButton* faqButton() const;
    QPushButton* fanButton() const;
    QPushButton* twitterButton() const;
    QPushButton* orlentButton() const;

protected:
    void setupUi(QWidget* view) override;

private:
    std::unique_ptr<Ui::KZAboutViewController> ui;
};
