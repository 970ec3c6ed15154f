/*
 * Shows the current entity and the selection count in the status bar and offers a field for typing
 * a point. Signals from the interaction and the browser fill the labels, while Enter in the field
 * hands its text to EnterPoint, which checks it and ends the waiting pick.
 */
#include "host/app/StatusFields.h"

#include "host/app/AssemblyBrowser.h"
#include "host/app/ViewInteraction.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

namespace ostrana {

StatusFields::StatusFields(QStatusBar& bar, ViewInteraction& interaction, AssemblyBrowser& browser)
    : QObject(&bar), m_bar(bar), m_interaction(interaction)
{
    m_current = new QLabel(&bar);
    m_current->setObjectName(QStringLiteral("currentEntity"));
    m_selection = new QLabel(&bar);
    m_selection->setObjectName(QStringLiteral("selectionCount"));
    m_point = new QLineEdit(&bar);
    m_point->setObjectName(QStringLiteral("pointField"));
    m_point->setPlaceholderText(tr("x, y, z or @dx, dy, dz"));
    m_point->setToolTip(tr("During a point pick: type the point and press Enter"));
    m_point->setFixedWidth(170);
    m_point->setEnabled(false);
    bar.addPermanentWidget(m_current);
    bar.addPermanentWidget(m_selection);
    bar.addPermanentWidget(m_point);

    // Rejected text stays in the field to be corrected, with the reason shown for five seconds.
    connect(m_point, &QLineEdit::returnPressed, this, [this] {
        QString error;
        if (m_interaction.EnterPoint(m_point->text(), &error))
            m_point->clear();
        else
            m_bar.showMessage(error, 5000);
    });
    // The signal's flag is true for selections and entity picks too, so the kind of request is
    // asked for instead.
    connect(&m_interaction, &ViewInteraction::WaitingChanged, this,
            [this](bool) { m_point->setEnabled(m_interaction.WaitingForPoint()); });
    // The first key arrives through the view; with the focus moved, the following ones go straight
    // to the field.
    connect(&m_interaction, &ViewInteraction::PointTyped, this, [this](const QString& text) {
        m_point->setFocus();
        m_point->insert(text);
    });
    connect(&m_interaction, &ViewInteraction::SelectionChanged, this, [this] {
        size_t n = m_interaction.CurrentSelection().size();
        m_selection->setText(n ? tr("%n selected", nullptr, static_cast<int>(n)) : QString());
    });
    connect(&browser, &AssemblyBrowser::CurrentEntityChanged, m_current, &QLabel::setText);
}

} // namespace ostrana
