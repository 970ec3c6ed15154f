#include "splinta/engine/WorkView.h"

#include "splinta/engine/ApplyExplosion.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostOps.h"

#include <cstdio>

std::string WorkViewName(int n)
{
    char name[40];
    std::snprintf(name, sizeof name, "Explosion-View-%d", n);
    return name;
}

std::array<double, 4> WorkViewRect(int n)
{
    const int k = n - 1;
    const double left = (k % 2) * 300;
    const double top = (k / 2) * 500;
    return {left, top, left + 300.0, top + 500.0};
}

int MakeWorkView(const void* capturedView)
{
    CreateViewLayout(kWorkViewLayout);
    SelectViewLayout(kWorkViewLayout);
    int n = 1;
    while (FindWorkView(WorkViewName(n).c_str()) != 0)
        ++n;
    const std::string name = WorkViewName(n);
    const std::array<double, 4> rect = WorkViewRect(n);
    CreateWorkView(name.c_str(), capturedView, rect.data());
    FindWorkView(name.c_str());
    RunHostCommand("AutoZoom");
    return n;
}

uint32_t MoveAndRecordAction(_entity* record, MatrixRecord_t* transform, void* context)
{
    auto* shifts = static_cast<CRefArray<CVector3D>*>(context);
    const uint32_t handle = MoveEntityAction(record, transform, nullptr);
    // An entity the host could not replace did not move, and the way back will not find it: it
    // gets no shift, so that every later entity still meets its own on the way back.
    if (handle != 0)
        shifts->Add(CVector3D(transform->Get(0, 3), transform->Get(1, 3), transform->Get(2, 3)));
    return handle;
}

uint32_t MoveBackAction(_entity* record, MatrixRecord_t* transform, void* context)
{
    auto* back = static_cast<WorkViewReturn*>(context);
    const CVector3D v = back->m_shifts.GetAt(back->m_next);
    transform->Set(0, 3, -v.m_x);
    transform->Set(1, 3, -v.m_y);
    transform->Set(2, 3, -v.m_z);
    const uint32_t handle = MoveEntityAction(record, transform, nullptr);
    ++back->m_next;
    return handle;
}

int ExplodeForWorkView(CSetOfAxes& axes, int s)
{
    axes.m_workViewShifts.RemoveAll();
    const int refused = ApplyExplosion(axes, s, MoveAndRecordAction, &axes.m_workViewShifts);
    RebuildDisplay();
    return refused;
}

int RevertWorkView(CSetOfAxes& axes, int s)
{
    BeforeMoveBack();
    // The list is consumed also when the way back stops early.
    struct Consume {
        CRefArray<CVector3D>& m_list;
        ~Consume() { m_list.RemoveAll(); }
    } consume{axes.m_workViewShifts};
    WorkViewReturn back{axes.m_workViewShifts};
    const int refused = ApplyExplosion(axes, s, MoveBackAction, &back);
    RebuildDisplay();
    return refused;
}
