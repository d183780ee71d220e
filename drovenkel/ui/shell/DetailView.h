#pragma once

#include "ui/shell/DetailRouter.h"

#include <QWidget>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class DetailHeader;

// The right-hand pane: the report of a detail target, or the header, a divider, the notice of a
// failed scan, at most one banner and the framed screen of the current section. The body is
// built anew only when the router's decision or the target changes, so a screen keeps its local
// state otherwise.
class DetailView : public QWidget {
    Q_OBJECT
public:
    explicit DetailView(AppState& state, QWidget* parent = nullptr);

    static DetailRouter::Inputs inputs(const AppState& state);
    const DetailRouter::Decision& decision() const { return m_decision; }
    QWidget* body() const { return m_body; }
    QWidget* banner() const { return m_banner; }
    QWidget* failureNotice() const { return m_failureNotice; }
    DetailHeader* header() const { return m_header; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void update(bool force);
    QWidget* makeSectionScreen(AppSection section);

    AppState& m_state;
    DetailRouter::Decision m_decision;
    NavigationTarget m_target;
    bool m_built = false;
    QVBoxLayout* m_column;
    DetailHeader* m_header = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_failureNotice = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace drovenkel
