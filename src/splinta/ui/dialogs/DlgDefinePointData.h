#pragma once
// CDlgDefinePointData: the three coordinates of a point or a direction. It is run through
// EditPointData, which lets the user leave it to pick in the drawing ("Pick..." ends it with
// kPickCommandId) and reopens it with what was picked.

#include "platform/framework/Dialog.h"

#include <cstdint>

extern const fw::DialogTemplate kDefinePointDataTemplate;

class CDlgDefinePointData : public fw::CDialog {
public:
    static constexpr int kPickCommandId = 3011;
    static constexpr int kEditX = 3013;
    static constexpr int kEditY = 3014;
    static constexpr int kEditZ = 3015;

    explicit CDlgDefinePointData(fw::CWnd* parent = nullptr);

    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;

    bool OnCommand(int id) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(fw::CDataExchange* dx) override;
};

// Edits x, y, z as a point (vectorMode false) or a direction (true). The values are written only on
// OK. True on OK, and also when at least one pick was made during the call (the caller then marks
// its data modified even if the user cancelled afterwards). While a pick runs the parent window is
// hidden, so that the drawing is free for the user.
bool EditPointData(fw::CWnd* parent, bool vectorMode, double& x, double& y, double& z);

// Handed to the host with RunInteractive; the argument is the address of three doubles. One point
// (PickPoint mode 0), or a direction from two points (mode 1) scaled to length 1, (0, 0, 1) when the
// two points coincide. A cancelled pick leaves the point as it was. Both answer 0.
extern "C" uint32_t PickPointCallback(uint32_t target);
extern "C" uint32_t PickVectorCallback(uint32_t target);
