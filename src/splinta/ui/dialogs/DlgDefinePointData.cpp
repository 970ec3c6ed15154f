#include "splinta/ui/dialogs/DlgDefinePointData.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/ErrorBoundary.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ModuleState.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/ui/TranslateDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

const fw::DialogTemplate kDefinePointDataTemplate{
    3001,
    "Define point/vector data",
    209,
    111,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {3013, fw::ControlKind::Edit, 39, 17, 82, 14, "",
         fw::StyleBorder | fw::StyleTabStop | fw::StyleAutoHScroll},
        {3014, fw::ControlKind::Edit, 39, 37, 82, 14, "",
         fw::StyleBorder | fw::StyleTabStop | fw::StyleAutoHScroll},
        {3015, fw::ControlKind::Edit, 39, 57, 82, 14, "",
         fw::StyleBorder | fw::StyleTabStop | fw::StyleAutoHScroll},
        {3011, fw::ControlKind::PushButton, 143, 36, 59, 14, "Pick..."},
        {1, fw::ControlKind::DefPushButton, 79, 90, 50, 14, "OK"},
        {2, fw::ControlKind::PushButton, 152, 90, 50, 14, "Abbrechen"},
        {-1, fw::ControlKind::Static, 16, 19, 16, 8, "x", fw::StyleRight},
        {-1, fw::ControlKind::Static, 16, 40, 16, 8, "y", fw::StyleRight},
        {-1, fw::ControlKind::Static, 15, 60, 16, 8, "z", fw::StyleRight},
    }};

CDlgDefinePointData::CDlgDefinePointData(fw::CWnd* parent) : CDialog(kDefinePointDataTemplate, parent) {}

bool CDlgDefinePointData::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    TranslateDialog(*this, {fw::IDOK, fw::IDCANCEL, kPickCommandId});
    return result;
}

void CDlgDefinePointData::DoDataExchange(fw::CDataExchange* dx)
{
    fw::DDX_Text(dx, kEditX, m_x);
    fw::DDX_Text(dx, kEditY, m_y);
    fw::DDX_Text(dx, kEditZ, m_z);
}

bool CDlgDefinePointData::OnCommand(int id)
{
    if (id == kPickCommandId) {
        EndDialog(kPickCommandId);
        return true;
    }
    return CDialog::OnCommand(id);
}

namespace {

// A picked coordinate as the user reads it: to the distance tolerance (0.0001) and one decimal
// more, not the last bits of a projection ("2.169820203413138e-16" is 0).
double RoundedToTolerance(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", v);
    const double rounded = std::strtod(text, nullptr);
    return rounded == 0.0 ? 0.0 : rounded; // no "-0"
}

// A typed direction is a direction only: the axis length alone says how far parts travel. One
// too short to have a direction is +Z, as a pick of two equal points gives. Stored data that hold
// a longer vector keep it (and so the distances they always gave).
void MakeDirection(double& x, double& y, double& z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.00001) {
        x /= length, y /= length, z /= length;
    } else {
        x = 0.0, y = 0.0, z = 1.0;
    }
}

} // namespace

bool EditPointData(fw::CWnd* parent, bool vectorMode, double& x, double& y, double& z)
{
    double point[3] = {x, y, z};
    bool result = false;
    for (;;) {
        CDlgDefinePointData dlg(parent);
        dlg.m_x = point[0];
        dlg.m_y = point[1];
        dlg.m_z = point[2];
        const int answer = dlg.DoModal();
        if (answer == fw::IDOK) {
            x = dlg.m_x;
            y = dlg.m_y;
            z = dlg.m_z;
            // Only what the user typed: an untouched stored direction keeps its meaning.
            if (vectorMode && (x != point[0] || y != point[1] || z != point[2]))
                MakeDirection(x, y, z);
            return true;
        }
        // Cancel, and a dialog that could not be opened, end the loop (reopening would not help).
        if (answer != CDlgDefinePointData::kPickCommandId)
            return result;
        if (parent)
            parent->ShowWindow(fw::SW_HIDE);
        const double before[3] = {point[0], point[1], point[2]};
        RunInteractive(vectorMode ? &PickVectorCallback : &PickPointCallback, HostAddress(point));
        if (point[0] != before[0] || point[1] != before[1] || point[2] != before[2])
            for (double& v : point)
                v = RoundedToTolerance(v);
        if (parent)
            parent->ShowWindow(fw::SW_SHOW);
        result = true;
    }
}

extern "C" uint32_t PickPointCallback(uint32_t target)
{
    fw::ModuleStateGuard state;
    fw::GuardedCall([target] {
        auto* p = reinterpret_cast<double*>(static_cast<uintptr_t>(target));
        double picked[3] = {p[0], p[1], p[2]};
        if (PickPoint(picked, 0) != 0) {
            p[0] = picked[0];
            p[1] = picked[1];
            p[2] = picked[2];
        }
    });
    return 0;
}

extern "C" uint32_t PickVectorCallback(uint32_t target)
{
    fw::ModuleStateGuard state;
    fw::GuardedCall([target] {
        auto* p = reinterpret_cast<double*>(static_cast<uintptr_t>(target));
        double a[3] = {0.0, 0.0, 0.0};
        double b[3] = {0.0, 0.0, 0.0};
        if (PickPoint(a, 1) == 0 || PickPoint(b, 1) == 0)
            return;
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 1e-5) {
            p[0] = d[0] / length;
            p[1] = d[1] / length;
            p[2] = d[2] / length;
        } else {
            p[0] = 0.0;
            p[1] = 0.0;
            p[2] = 1.0;
        }
    });
    return 0;
}
