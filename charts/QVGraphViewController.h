#pragma once

#include "toolkit/KZViewController.h"

#include <QString>

class QVHistoryStore;

// The common base of the history views of the chart window. A view that has been switched away
// from refreshes itself on every later appearance.
class QVGraphViewController : public KZViewController {
    Q_OBJECT
public:
    // The views read `store` (the application's shared store when none is given).
    explicit QVGraphViewController(QVHistoryStore* store = nullptr, QObject* parent = nullptr);

    // The chart window's title while this view shows; empty here.
    virtual QString windowTitle() const { return {}; }
    bool needsReload() const { return m_needsReload; }

    // Reloads the view's data; the history views override it (here only a log line).
    virtual void refresh(QObject* sender = nullptr);

    // Whether the graph animates when it reloads (on by default; off for pictures).
    virtual void setAnimationsEnabled(bool enabled) { Q_UNUSED(enabled); }
    // True once the data of the latest reload is shown (or its failure).
    virtual bool hasResults() const { return true; }
    // Why the latest reload shows no chart (the store could not be read); empty otherwise.
    virtual QString errorText() const { return {}; }

    void kz_viewWillAppear() override;
    void kz_viewWillDisappear() override;

    QVHistoryStore* store() const;

signals:
    // The data of a reload has arrived and is shown.
    void resultsDidLoad();

private:
    QVHistoryStore* m_store;
    bool m_needsReload = false;
};
