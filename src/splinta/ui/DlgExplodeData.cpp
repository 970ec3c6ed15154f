/*
 * Runs the modeless main window in which exploded views are edited: it loads the stored
 * variations, shows the current one in a grid of axes and a grid of entities, and turns commands
 * into calls on the grids, the current variation and the animation. These parts share m_current, a
 * view on the set of variants, and call back into the dialog for the slider, highlight colours,
 * questions and a stop of the run. Commands that replace or switch the variation deselect the axis
 * first, change the data, then show the grids and controls afresh. Closing goes through the
 * animation, then through the questions about saving, and ends in CloseDialog, after which the
 * object must not be used.
 */
#include "splinta/ui/DlgExplodeData.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/ErrorBoundary.h"
#include "platform/framework/HtmlHelp.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/WinApp.h"
#include "platform/gridkit/UGDefines.h"
#include "splinta/engine/ElementIdCheck.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/model/StraightenedAxes.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/ui/TranslateDialog.h"
#include "splinta/ui/dialogs/Dlg2dElementsNoGroup.h"
#include "splinta/ui/dialogs/DlgAssignOptions.h"
#include "splinta/ui/dialogs/DlgAutoExplode.h"
#include "splinta/ui/dialogs/DlgDefinePointData.h"
#include "splinta/ui/dialogs/DlgFileError.h"
#include "splinta/ui/dialogs/DlgOptions.h"
#include "splinta/ui/dialogs/DlgSelectParent.h"

#include <algorithm>
#include <string_view>

using namespace fw;

// Positions and sizes are dialog units, not pixels. OnSize computes every layout it makes from
// these numbers, so a control moved here moves at all window sizes. Its width and height are also
// the size below which the layout no longer shrinks.
const DialogTemplate kExplodeDataTemplate{
    3000,
    "Exploded View",
    432,
    341,
    // No system menu, so no close box; a sizing border, so that the grids can be given more room.
    DialogCaption | DialogModalFrame | DialogThickFrame,
    {
        {IDC_VARIATION_LABEL, ControlKind::Static, 7, 7, 60, 8, "Variation", StyleCenter},
        {IDC_VARIATIONS, ControlKind::ComboBox, 73, 7, 124, 71, "", StyleVScroll},
        {IDC_SAVE_VARIATION, ControlKind::PushButton, 207, 7, 104, 14, "Save as new variation"},
        {IDC_DELETE_VARIATION, ControlKind::PushButton, 321, 7, 104, 14, "Delete variation"},
        {IDC_AXES_GRID, ControlKind::Placeholder, 7, 40, 216, 139},
        {IDC_ENTITIES_GRID, ControlKind::Placeholder, 233, 40, 192, 118},
        {IDC_ADD_TO_AXIS, ControlKind::PushButton, 247, 166, 149, 14, "Add entities to current axis"},
        {IDC_ADD_TO_GROUP, ControlKind::PushButton, 247, 183, 149, 14, "Add entities to current group"},
        {IDC_ADD_AXIS, ControlKind::PushButton, 64, 191, 103, 14, "Add axis/point"},
        {IDC_HIDE_USED, ControlKind::CheckBox, 249, 202, 149, 15, "Make used entities invisible"},
        {IDC_EXPLODE_GROUP, ControlKind::GroupBox, 7, 217, 418, 80, "Explode"},
        {IDC_SLIDER, ControlKind::Slider, 32, 230, 393, 15, "", StyleNoTicks | StyleBoth},
        {IDC_STOP, ControlKind::PushButton, 32, 253, 30, 14, "Stop"},
        {IDC_PLAY, ControlKind::PushButton, 76, 253, 30, 14, ">"},
        {IDC_PAUSE, ControlKind::PushButton, 120, 253, 30, 14, "||"},
        {IDC_SAVE_STATE, ControlKind::PushButton, 182, 253, 149, 14, "Save current state as..."},
        {IDC_SANITY_CHECK, ControlKind::PushButton, 342, 253, 83, 14, "Sanity Check"},
        {IDC_WORK_VIEW, ControlKind::PushButton, 182, 274, 149, 14, "Create work view"},
        {IDC_REMOVE_DATA, ControlKind::PushButton, 7, 320, 110, 14, "Remove explode view data"},
        {IDC_OPTIONS, ControlKind::PushButton, 134, 320, 50, 14, "Options"},
        {IDC_HELP, ControlKind::PushButton, 229, 320, 50, 14, "Help"},
        {IDCANCEL, ControlKind::PushButton, 305, 320, 50, 14, "Cancel"},
        {IDC_CLOSE, ControlKind::PushButton, 375, 320, 50, 14, "Close"},
    }};

namespace {

// How a control follows the dialog when it grows beyond the template's size: the shares of the
// extra width and height by which it moves (x, y) and grows (w, h). The two grids take the room;
// what lies below them moves down, what lies right of their middle moves right.
struct Anchor {
    int id;
    // Shares of 0 to 1. With 100 extra pixels of width, x = 0.5 moves a control 50 pixels to the
    // right and w = 1 makes it 100 pixels wider.
    double x, y, w, h;
};
// The variation label, box and two buttons of the top row are missing on purpose of layout: an id
// not listed here stays where the template puts it. The entities grid moves by the half of the
// extra width that the axes grid grows by, so the gap between them stays the same.
const Anchor kAnchors[] = {
    {IDC_AXES_GRID, 0, 0, 0.5, 1},   {IDC_ENTITIES_GRID, 0.5, 0, 0.5, 1},
    {IDC_ADD_TO_AXIS, 0.5, 1, 0, 0}, {IDC_ADD_TO_GROUP, 0.5, 1, 0, 0},
    {IDC_HIDE_USED, 0.5, 1, 0, 0},   {IDC_ADD_AXIS, 0, 1, 0, 0},
    {IDC_EXPLODE_GROUP, 0, 1, 1, 0}, {IDC_SLIDER, 0, 1, 1, 0},
    {IDC_STOP, 0, 1, 0, 0},          {IDC_PLAY, 0, 1, 0, 0},
    {IDC_PAUSE, 0, 1, 0, 0},         {IDC_SAVE_STATE, 0, 1, 0, 0},
    {IDC_SANITY_CHECK, 0, 1, 0, 0},  {IDC_WORK_VIEW, 0, 1, 0, 0},
    {IDC_REMOVE_DATA, 0, 1, 0, 0},   {IDC_OPTIONS, 0, 1, 0, 0},
    {IDC_HELP, 0, 1, 0, 0},          {IDCANCEL, 1, 1, 0, 0},
    {IDC_CLOSE, 1, 1, 0, 0},
};

// Linear search by id; nullptr for an id the template lacks, which OnSize takes as a control to
// skip.
const ControlTemplate* TemplateControl(int id)
{
    for (const ControlTemplate& c : kExplodeDataTemplate.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// m_current's initialiser dereferences m_variants, so m_variants has to be declared before it.
CDlgExplodeData::CDlgExplodeData()
    : CDialog(kExplodeDataTemplate), m_entitiesGrid(*this), m_axesGrid(*this),
      m_variants(&GetSetOfVariants()), m_current(*m_variants), m_animation(*this, m_current),
      m_file(kExplodeDataFileName)
{
    TakeStraightenedAxes(); // notes of an earlier dialog were told, or no longer matter
    // Found but not read whole: the stored data hold more than memory does.
    m_readInPart = !LoadExplodeData(m_file, m_current) && m_file.Found();
    // Runs after loading, since the ids to check come with the data. The Sanity Check command
    // makes the same call with true.
    CheckElementIds(false);
    LoadColourOptions(m_colourOptions);
}

CDlgExplodeData::~CDlgExplodeData() = default;

// ---- IMainDialog ----

bool CDlgExplodeData::Create(unsigned templateId)
{
    // An id other than this dialog's own is refused before any window is made.
    if (templateId != static_cast<unsigned>(kExplodeDataTemplate.id))
        return false;
    return CDialog::Create(nullptr);
}

void CDlgExplodeData::Show()
{
    // Also a window that Enter hid, or that lies behind the drawing, comes to the front.
    ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow();
}

void CDlgExplodeData::Enable(bool enable)
{
    EnableWindow(enable);
}

void CDlgExplodeData::DestroyWindow()
{
    CWnd::DestroyWindow();
}

void CDlgExplodeData::PostNcDestroy()
{
    // The last step of the window's destruction: the frame deletes this object and clears its slot.
    ReleaseMainDialog(this);
}

// ---- initialisation ----

void CDlgExplodeData::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SLIDER, m_slider);
    DDX_Control(dx, IDC_VARIATIONS, m_variationBox);
    // Goes both ways: UpdateData(true) copies the box into m_hideUsedEntities, the opposite
    // direction sets the box from it. AddSelectedEntities relies on the first.
    DDX_Check(dx, IDC_HIDE_USED, m_hideUsedEntities);
}

bool CDlgExplodeData::OnInitDialog()
{
    // The base class comes first: the steps below use the child controls, and m_slider and
    // m_variationBox must be attached to theirs by then.
    CDialog::OnInitDialog();
    TranslateDialog(*this,
                    {IDCANCEL, IDC_SAVE_STATE, IDC_WORK_VIEW, IDC_ADD_AXIS, IDC_ADD_TO_AXIS, IDC_STOP,
                     IDC_CLOSE, IDC_REMOVE_DATA, IDC_EXPLODE_GROUP, IDC_OPTIONS, IDC_SAVE_VARIATION,
                     IDC_VARIATION_LABEL, IDC_DELETE_VARIATION, IDC_HELP, IDC_ADD_TO_GROUP, IDC_HIDE_USED});
    m_entitiesGrid.AttachGrid(this, IDC_ENTITIES_GRID);
    m_axesGrid.AttachGrid(this, IDC_AXES_GRID);
    m_current.TakeSnapshot();
    // Before UpdateControls, which reads the current rows of both grids to decide which buttons
    // are enabled.
    m_axesGrid.ShowVariation();
    m_slider.SetValueTip(Translate("%d %"));
    UpdateControls();
    TellStraightenedAxes(); // what loading the data did to axes whose path is gone
    return true;
}

void CDlgExplodeData::OnSize(int cx, int cy)
{
    CDialog::OnSize(cx, cy);
    // The template's size in pixels. Each layout starts from it and not from the present
    // positions, so rounding does not add up over many size changes.
    const CRect client = DialogUnitsToPixels(0, 0, kExplodeDataTemplate.w, kExplodeDataTemplate.h);
    // Never negative: in a window smaller than the template the controls keep their template
    // places and are cut off at the edge instead of sliding over each other.
    const int dx = std::max(0, cx - client.Width());
    const int dy = std::max(0, cy - client.Height());
    for (const Anchor& a : kAnchors) {
        const ControlTemplate* c = TemplateControl(a.id);
        // The grids stand on placeholder controls, so their windows are taken from the members;
        // the other controls are looked up by id.
        CWnd* control = a.id == IDC_AXES_GRID       ? static_cast<CWnd*>(&m_axesGrid)
                        : a.id == IDC_ENTITIES_GRID ? static_cast<CWnd*>(&m_entitiesGrid)
                                                    : GetDlgItem(a.id);
        // A size message can come before the grids are attached or the controls exist; such a
        // control is left out this time.
        if (c == nullptr || control == nullptr || !control->IsWindow())
            continue;
        const CRect r = DialogUnitsToPixels(c->x, c->y, c->w, c->h);
        // Example with dx = 101: the axes grid widens by int(50.5) = 50 and the entities grid
        // moves by 50. Widening the latter by 50 too would leave its right edge one pixel short,
        // so it gets 101 - 50 = 51.
        const int left = r.left + int(a.x * dx), top = r.top + int(a.y * dy);
        // A control that moves and grows keeps its right edge at the same distance from the
        // dialog's, whatever the rounding of the share it moved by.
        const int width = r.Width() + (a.x > 0 && a.w > 0 ? dx - int(a.x * dx) : int(a.w * dx));
        control->MoveWindow(CRect{left, top, left + width, top + r.Height() + int(a.h * dy)});
    }
    // Column adjusting shares the grids' new widths out.
    m_axesGrid.AdjustColumnWidths();
    m_entitiesGrid.AdjustColumnWidths();
}

// ---- control states ----

void CDlgExplodeData::UpdateControls()
{
    if (!IsWindow())
        return;
    // Two tests are taken from one state. Stop follows "not idle", the two save commands follow
    // IsRunningState; a state that is neither idle nor running would enable Stop alone.
    const int state = m_animation.AnimState();
    const bool idle = state == ANIM_IDLE;
    const bool running = CExplodeAnimation::IsRunningState(state);
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    // Without a current axis the selection would go nowhere.
    const int axisRow = m_axesGrid.CurrentRow();
    // The row is checked at both ends: a negative row means no current axis, and a row at or past
    // the number of axes has no axis behind it.
    enable(IDC_ADD_TO_AXIS, idle && axisRow >= 0 && axisRow < m_current.Axes().GetSize());
    enable(IDC_ADD_TO_GROUP, idle && CurrentEntityIsGroupParent());
    for (int id : {IDC_SAVE_VARIATION, IDC_DELETE_VARIATION, IDC_REMOVE_DATA, IDC_OPTIONS, IDC_ADD_AXIS,
                   IDC_VARIATIONS})
        enable(id, idle);
    enable(IDC_SAVE_STATE, running);
    enable(IDC_WORK_VIEW, running);
    enable(IDC_STOP, !idle);

    // The box is refilled from the variants on each call, as their names and number may have
    // changed. Emptying it drops the selection, so the current index is set again afterwards.
    m_variationBox.ResetContent();
    for (int i = 0; i < m_variants->GetSize(); ++i)
        m_variationBox.AddString((*m_variants)[i].m_name);
    m_variationBox.SetCurSel(m_current.Index());

    if (CWnd* sanity = GetDlgItem(IDC_SANITY_CHECK))
        sanity->ShowWindow(SW_HIDE);
}

// Grid rows serve directly as indexes: the axes grid's row picks the axis, the entities grid's row
// an entity within it. Returns nullptr when either row has nothing behind it. The pointer leads
// into the variation's own data, so fetch it anew after the axes or entities change.
CExplodingEntity* CDlgExplodeData::CurrentEntity()
{
    const int axisRow = m_axesGrid.CurrentRow();
    const int entityRow = m_entitiesGrid.CurrentRow();
    CSetOfAxes& axes = m_current.Axes();
    if (axisRow < 0 || axisRow >= axes.GetSize())
        return nullptr;
    CSetOfExplodingEntities& entities = axes[axisRow].m_entities;
    if (entityRow < 0 || entityRow >= entities.GetSize())
        return nullptr;
    return &entities[entityRow];
}

bool CDlgExplodeData::CurrentEntityIsGroupParent()
{
    const CExplodingEntity* entity = CurrentEntity();
    return entity != nullptr && entity->m_groupParent;
}

// ---- IAnimationDialog ----

void CDlgExplodeData::SetSliderPosition(int position)
{
    // Does nothing while the slider has no window, so a position may be reported at any time.
    if (m_slider.IsWindow())
        m_slider.SetPos(position);
}

bool CDlgExplodeData::Confirm2dElements()
{
    return CDlg2dElementsNoGroup::Confirm(this);
}

void CDlgExplodeData::PostCommand(int commandId)
{
    CWnd::PostCommand(commandId);
}

void CDlgExplodeData::DeselectAxis()
{
    m_axesGrid.DeselectAxis();
}

void CDlgExplodeData::ShowVariationAfresh()
{
    m_axesGrid.ShowVariation();
}

void CDlgExplodeData::SideHeadingClick(int row)
{
    // Acts as if the mouse button were released on the row's side heading, so selection from code
    // takes the same path as a click. Row -1 stands for no row.
    m_axesGrid.OnSH_LClicked(-1, row, ug::UG_BUTTONUP, nullptr, nullptr, false);
}

void CDlgExplodeData::RefreshGridsAfterRun()
{
    // Read before the first click, which may change the current row. Clicking -1 and then the row
    // makes the grid leave the axis and select it again, which shows its entities anew.
    const int row = m_axesGrid.CurrentRow();
    SideHeadingClick(-1);
    SideHeadingClick(row);
}

// ---- IGridOwner ----

void CDlgExplodeData::RequestAnimationStop()
{
    m_animation.OnStop();
}

uint8_t CDlgExplodeData::AxisHighlightColour() const
{
    // The option is read at each call, so a changed colour takes effect with the next highlight.
    // Only the low 8 bits are handed on.
    return static_cast<uint8_t>(m_colourOptions[kColourAxis].m_colour);
}

uint8_t CDlgExplodeData::EntityHighlightColour() const
{
    return static_cast<uint8_t>(m_colourOptions[kColourEntity].m_colour);
}

void CDlgExplodeData::ShowDialogWindow(bool show)
{
    ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CDlgExplodeData::EditPointData(bool vectorMode, double& x, double& y, double& z)
{
    // The leading :: is needed: without it the lookup stops at this member, which has the same
    // name and hides the free function.
    return ::EditPointData(this, vectorMode, x, y, z);
}

bool CDlgExplodeData::SelectGroupParent(CExplodeAxis& axis, int32_t& parentId)
{
    return ::SelectGroupParent(axis, parentId, this);
}

bool CDlgExplodeData::AskStartAndEnd(int& start, int& end)
{
    CDlgAssignOptions dlg(this); // a fresh dialog for every question
    return dlg.AskStartAndEnd(start, end);
}

// ---- "Explode automatically..." ----

void CDlgExplodeData::ExplodeAutomatically()
{
    // The selection is dropped before the variation can be replaced. When the call returns false
    // the variation is not shown afresh; the current row is clicked instead, to select its axis
    // again.
    m_axesGrid.DeselectAxis();
    if (ExplodeAutomaticallyAsked(m_current, *this))
        ShowCurrentVariation();
    else
        SideHeadingClick(m_axesGrid.CurrentRow());
}

bool CDlgExplodeData::AskAutoExplodeSettings(AutoExplodeSettings_t& settings, bool& pickBase)
{
    CDlgAutoExplode dlg(this);
    return dlg.Ask(settings, pickBase);
}

// Asks for one body in the drawing with the dialog out of the way. The mask has one bit for each
// entity type, here only that of bodies. Returns the body's handle, or 0 when nothing was picked;
// the record is read only after a successful pick.
uint32_t CDlgExplodeData::PickBaseBody()
{
    ShowDialogWindow(false);
    uint8_t scratch[64] = {};
    _entity record{};
    const uint16_t picked = PickEntity(1u << kBodyType, 0, scratch, &record);
    ShowDialogWindow(true);
    return picked != 0 ? record.m_handle : 0;
}

std::vector<uint32_t> CDlgExplodeData::SelectBodies()
{
    ShowDialogWindow(false);
    // Kept in a local so that the dialog is visible again before the caller gets the list.
    std::vector<uint32_t> bodies = SelectedBodies();
    ShowDialogWindow(true);
    return bodies;
}

void CDlgExplodeData::BeginProgress()
{
    m_progress = std::make_unique<CDlgAutoExplodeProgress>(this);
    m_progress->Create(this);
    m_progress->ShowWindow(SW_SHOW);
}

bool CDlgExplodeData::ShowProgress(double done)
{
    // Without a progress window there is nothing to cancel, so the answer is to go on.
    if (!m_progress)
        return true;
    m_progress->Show(done);
    // Lets the progress window repaint and take a click while the calculation holds the thread;
    // the cancel state is therefore read after it. Other waiting messages are dispatched too, so
    // handlers of this dialog can run in the middle of the calculation.
    fw::PumpWaitingMessages();
    return !m_progress->Cancelled();
}

void CDlgExplodeData::EndProgress()
{
    // The window goes before the object that handles its messages. May be called without a
    // BeginProgress before it.
    if (m_progress)
        m_progress->DestroyWindow();
    m_progress.reset();
}

void CDlgExplodeData::ShowAutoExplodeReport(const std::string& text)
{
    fw::AfxMessageBox(text, fw::MB_OK);
}

// ---- commands ----

bool CDlgExplodeData::OnCommand(int id)
{
    // True means handled. The other ids, IDCANCEL among them, go to the base class. The "Make used
    // entities invisible" box needs no case: its state is fetched when entities are added.
    switch (id) {
    case IDC_ADD_TO_AXIS:
        AddEntities(false);
        return true;
    case IDC_ADD_TO_GROUP:
        AddEntities(true);
        return true;
    case IDC_ADD_AXIS:
        OnAddAxis();
        return true;
    case IDC_PLAY:
        m_animation.OnPlay();
        return true;
    case IDC_PAUSE:
        m_animation.OnPause();
        return true;
    case IDC_STOP:
        m_animation.OnStop();
        return true;
    case IDC_SAVE_STATE:
        m_animation.OnSaveCurrentState();
        return true;
    case IDC_WORK_VIEW:
        m_animation.OnCreateWorkView();
        return true;
    case IDC_CLOSE:
        OnClose();
        return true;
    case IDC_REMOVE_DATA:
        OnRemoveExplodeData();
        return true;
    case IDC_OPTIONS:
        OnOptions();
        return true;
    case IDC_SAVE_VARIATION:
        OnSaveAsNewVariation();
        return true;
    case IDC_DELETE_VARIATION:
        OnDeleteVariation();
        return true;
    case IDC_SANITY_CHECK:
        CheckElementIds(true);
        return true;
    case IDC_HELP:
        OnHelp();
        return true;
    default:
        return CDialog::OnCommand(id);
    }
}

void CDlgExplodeData::OnHScroll(unsigned code, unsigned position, CWnd* scrollBar)
{
    if (scrollBar == nullptr || scrollBar->GetDlgCtrlID() != IDC_SLIDER)
        return;
    // The animation sees the slider's message first, and the base class gets it only when
    // OnHScroll returns true.
    if (m_animation.OnHScroll(static_cast<int>(code), static_cast<int>(position)))
        CDialog::OnHScroll(code, position, scrollBar);
}

void CDlgExplodeData::OnComboNotify(int id, unsigned code)
{
    if (id != IDC_VARIATIONS)
        return;
    switch (code) {
    case CBN_SELCHANGE:
        OnVariationSelected();
        break;
    case CBN_EDITCHANGE:
        OnVariationRenamed();
        break;
    // Renaming alters the data but not the box's list; these moments bring the list up to date.
    case CBN_SETFOCUS:
    case CBN_KILLFOCUS:
    case CBN_DROPDOWN:
        UpdateControls();
        break;
    default: // the edit-update notification is not used
        break;
    }
}

void CDlgExplodeData::OnKillFocus()
{
    CDialog::OnKillFocus();
    m_variants->ClearAllHighlights();
    m_highlightsLostWithFocus = true;
}

void CDlgExplodeData::OnSetFocus()
{
    CDialog::OnSetFocus();
    // What losing the focus switched off comes back, once; every other activation (after the
    // module's own dialogs, say) finds the highlights standing. A run shows none.
    if (!m_highlightsLostWithFocus)
        return;
    // Cleared before the tests below, so the chance is used up even when a run is going on or no
    // axis is current.
    m_highlightsLostWithFocus = false;
    const int row = m_axesGrid.CurrentRow();
    if (m_animation.AnimState() != ANIM_IDLE || row < 0 || row >= m_current.Axes().GetSize())
        return;
    m_current.Axes()[row].HighlightEntities(AxisHighlightColour());
    // After the axis, whose colour goes to its entities, the current one included; in the other
    // order the axis colour would cover the entity's.
    m_entitiesGrid.HighlightCurrentEntity();
}

// ---- adding entities ----

void CDlgExplodeData::AddEntities(bool groupMode)
{
    // Kept in a member because the callback receives a single 32-bit value, the dialog's address.
    // RunInteractive leads through AddEntitiesCallback to AddSelectedEntities, which reads the
    // mode there.
    m_addToGroupMode = groupMode;
    ShowWindow(SW_HIDE);
    RunInteractive(&AddEntitiesCallback, HostAddress(this));
    ShowWindow(SW_SHOW);
    if (m_axesGrid.CurrentRow() >= 0)
        RefreshGridsAfterRun();
    // Set whatever the selection brought, so cancelling the dialog later asks about saving even if
    // no entity was added.
    m_variants->SetModified();
}

void CDlgExplodeData::AddSelectedEntities()
{
    // Must come before HideUsedEntities is asked, or a box ticked since the last exchange would be
    // missed.
    UpdateData(true);
    m_current.Axes().ReconnectToDrawing();
    if (!m_addToGroupMode) {
        // Parent id 0 stands for no group: the entities go to the axis itself.
        m_axesGrid.AddEntitiesToCurrentAxis(0, HideUsedEntities());
        return;
    }
    // Looked up after the reconnection, which works on the same axes, and checked anew here:
    // without a group leader as the current entity nothing is added.
    const CExplodingEntity* parent = CurrentEntity();
    if (parent == nullptr || !parent->m_groupParent) {
        AfxMessageBox(Translate("A group leader is not selected"), MB_OK);
        return;
    }
    m_axesGrid.AddEntitiesToCurrentAxis(parent->ElementId(), HideUsedEntities());
}

// Entry point for the host, which knows neither C++ exceptions nor this module's state: the guard
// sets the state, and Guarded keeps an exception from passing into the host. The result is 0
// either way. The address is widened to pointer size before it becomes a pointer again.
extern "C" uint32_t AddEntitiesCallback(uint32_t dialog)
{
    ModuleStateGuard state;
    return Guarded(0u, [&] {
        reinterpret_cast<CDlgExplodeData*>(static_cast<uintptr_t>(dialog))->AddSelectedEntities();
        return 0u;
    });
}

void CDlgExplodeData::OnAddAxis()
{
    m_axesGrid.AppendAxis();
    m_variants->SetModified();
}

// ---- variations ----

void CDlgExplodeData::ShowCurrentVariation()
{
    m_axesGrid.ShowVariation();
    UpdateControls();
}

void CDlgExplodeData::OnVariationSelected()
{
    const int index = m_variationBox.GetCurSel();
    // The index is negative when no list entry is selected, for example while a name is being
    // typed.
    if (index < 0 || index >= m_variants->GetSize())
        return;
    m_axesGrid.DeselectAxis();
    // Discards notes left from earlier, so that what is told after SwitchTo concerns this switch
    // only.
    TakeStraightenedAxes();
    m_current.SwitchTo(index);
    TellStraightenedAxes();
    ShowCurrentVariation();
}

void CDlgExplodeData::OnVariationRenamed()
{
    // Runs at each change of the text. The controls are not updated here, since that would refill
    // the box under the user's typing.
    m_current.Rename(m_variationBox.GetWindowText());
}

void CDlgExplodeData::OnSaveAsNewVariation()
{
    m_axesGrid.DeselectAxis();
    m_current.SaveAsNewVariation();
    ShowCurrentVariation();
}

void CDlgExplodeData::OnDeleteVariation()
{
    if (!CCurrentVariation::ConfirmDeleteVariation())
        return;
    m_axesGrid.DeselectAxis();
    m_current.DeleteVariation();
    ShowCurrentVariation();
}

// ---- options and help ----

void CDlgExplodeData::OnOptions()
{
    // The row is kept for the function below, which captures it by reference and so must not be
    // called after OnOptions has returned.
    const int row = m_axesGrid.DeselectAxis();
    EditColourOptions(this, m_colourOptions, [&] {
        // The current axis and entity highlighted again, now in the option colours.
        SideHeadingClick(-1);
        SideHeadingClick(row);
        m_entitiesGrid.HighlightCurrentEntity();
    });
}

void CDlgExplodeData::OnHelp()
{
    HtmlHelp(this, "Splinta.chm::/Contents.htm", HH_DISPLAY_TOPIC);
}

// ---- closing ----

void CDlgExplodeData::CloseDialog()
{
    m_variants->ClearAllHighlights();
    // Called on the base class by name: this class's OnCancel would ask about saving again and
    // come back here. The destruction that follows ends in PostNcDestroy, which gives the object
    // up, so callers return at once and touch no member.
    CDialog::OnCancel();
    CWnd::DestroyWindow();
}

bool CDlgExplodeData::CloseAfterFailedSave()
{
    // True when the user chooses to close although the data were not stored; any other answer
    // leaves the dialog open with the data still in it.
    return ShowFileError(CDlgFileError::EmbeddedFileText(m_file.WorkingName(), m_file.Name()), this) == IDYES;
}

int CDlgExplodeData::ConfirmOverwriteOfPartRead()
{
    // Data read whole, or not found at all, need no question and count as a yes.
    if (!m_readInPart)
        return IDYES;
    return AfxMessageBox(Translate("The explode data could only be read in part. Saving replaces them "
                                   "with what was read. Save anyway?"),
                         MB_YESNOCANCEL);
}

void CDlgExplodeData::SaveAndClose()
{
    const int answer = ConfirmOverwriteOfPartRead();
    if (answer == IDCANCEL)
        return;
    if (answer == IDNO) { // the stored data stay as they are
        CloseDialog();
        return;
    }
    if (SaveExplodeData(m_file, *m_variants)) {
        // What is stored now matches what is in memory. Done before CloseDialog, after which
        // members are out of reach.
        m_readInPart = false;
        CloseDialog();
    } else if (CloseAfterFailedSave()) {
        CloseDialog();
    }
}

void CDlgExplodeData::OnClose()
{
    // The animation is asked first; when it returns true it has dealt with the request and the
    // dialog stays. Otherwise the data are saved without a question about changes, unlike in
    // OnCancel.
    if (m_animation.OnClose())
        return;
    SaveAndClose();
}

void CDlgExplodeData::OnOK()
{
    // A run left going behind a hidden window would hold the host in its loop.
    if (m_animation.IsRunning())
        m_animation.OnStop();
    CDialog::OnOK();
}

void CDlgExplodeData::OnCancel()
{
    if (m_animation.OnCancel())
        return;
    // Unchanged data close without a question. With changes, Cancel keeps the dialog open, Yes
    // goes through SaveAndClose, which may still leave it open, and No falls through to closing
    // without saving.
    if (m_variants->IsModified()) {
        const int answer =
            AfxMessageBox(Translate("Explode data has not been saved, save now?"), MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return;
        // The user asked for the data to be kept: a save that fails is not passed over.
        if (answer == IDYES) {
            SaveAndClose();
            return;
        }
    }
    CloseDialog();
}

void CDlgExplodeData::OnRemoveExplodeData()
{
    if (AfxMessageBox(Translate("Query: Remove from file"), MB_YESNO) != IDYES)
        return;
    m_variants->ClearAllHighlights();
    m_file.RemoveFromDrawing();
    // Not SaveAndClose, which would write the data just removed back into the drawing.
    CloseDialog();
}

// ---- registration ----

IMainDialog* CreateExplodeDataDialog()
{
    // Ownership passes to the caller; the object lives until PostNcDestroy releases it.
    return new CDlgExplodeData();
}

void RegisterExplodeDataDialog()
{
    // Only the function is handed over here. No dialog exists, and no data are loaded, until the
    // factory is called.
    RegisterMainDialogFactory(&CreateExplodeDataDialog);
}
