// The status bar's fields beside the messages: the point field (type "x, y, z" or "@dx, dy, dz"
// while a point pick waits), the count of the selection and the entity a module highlights as its
// current one.
#pragma once

#include <QObject>

class QLabel;
class QLineEdit;
class QStatusBar;

namespace ostrana {

class AssemblyBrowser;
class ViewInteraction;

class StatusFields : public QObject {
    Q_OBJECT
public:
    StatusFields(QStatusBar& bar, ViewInteraction& interaction, AssemblyBrowser& browser);
    QLineEdit& PointField() { return *m_point; }
    QLabel& SelectionLabel() { return *m_selection; }
    QLabel& CurrentLabel() { return *m_current; }

private:
    QStatusBar& m_bar;
    ViewInteraction& m_interaction;
    QLineEdit* m_point = nullptr;
    QLabel* m_selection = nullptr;
    QLabel* m_current = nullptr;
};

} // namespace ostrana
