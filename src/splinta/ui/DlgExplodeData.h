#pragma once
// CDlgExplodeData: the module's modeless main dialog ("Exploded View", template 3000). It shows the
// variations of the drawing's explode data, the axes grid of the current variation and the entities
// grid of the current axis, and drives the animation run. Constructing it loads the explode data
// from the drawing; Close saves them back, Cancel asks first when they are modified, and a save
// that fails is never passed over silently: the user is asked whether to close anyway.
//
// The plug-in frame creates it on the heap through the registered factory and holds it in its slot;
// when the dialog destroys its own window it releases itself from there (PostNcDestroy).

#include "platform/framework/ComboBox.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/SliderCtrl.h"
#include "splinta/engine/AnimationDialog.h"
#include "splinta/engine/AutoExplode.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/persistence/storage/ZorvEmbeddedFile.h"
#include "splinta/plugin/MainDialog.h"
#include "splinta/ui/dialogs/ColourData.h"
#include "splinta/ui/dialogs/DlgAutoExplode.h"
#include "splinta/ui/grids/GridOwner.h"
#include "splinta/ui/grids/MyGridAxes.h"
#include "splinta/ui/grids/MyGridEntities.h"

#include <cstdint>
#include <memory>

class CSetOfVariants;

extern const fw::DialogTemplate kExplodeDataTemplate;

// Control ids of template 3000.
enum ExplodeDataControl : int {
    IDC_ENTITIES_GRID = 3001,
    IDC_SLIDER = 3002,
    IDC_AXES_GRID = 3003,
    IDC_ADD_TO_AXIS = 3004,
    IDC_ADD_TO_GROUP = 3005,
    IDC_CLOSE = 3006,
    IDC_STOP = 3008,
    IDC_PAUSE = 3009,
    IDC_PLAY = 3010,
    IDC_SAVE_STATE = 3011,
    IDC_ADD_AXIS = 3012,
    IDC_WORK_VIEW = 3013,
    IDC_REMOVE_DATA = 3014,
    IDC_EXPLODE_GROUP = 3016,
    IDC_VARIATION_LABEL = 3020,
    IDC_VARIATIONS = 3021,
    IDC_SAVE_VARIATION = 3022,
    IDC_SANITY_CHECK = 3023,
    IDC_DELETE_VARIATION = 3024,
    IDC_HELP = 3026,
    IDC_HIDE_USED = 3032,
    IDC_OPTIONS = 3,
};

class CDlgExplodeData : public fw::CDialog,
                        public IMainDialog,
                        public IAnimationDialog,
                        public IGridOwner,
                        public IAssignOptions,
                        public IAutoExplodeUser {
public:
    // Loads the explode data of the drawing into the module's set of variations (variation 0
    // current) and runs the element ID check without messages. No window yet.
    CDlgExplodeData();
    ~CDlgExplodeData() override;

    // ---- IMainDialog ----
    bool Create(unsigned templateId) override;
    void Show() override;
    void Enable(bool enable) override;
    void DestroyWindow() override;

    // ---- IAnimationDialog, IGridOwner ----
    // Enables the controls by the run's state and refills the variation box.
    void UpdateControls() override;
    void SetSliderPosition(int position) override;
    bool Confirm2dElements() override;
    void PostCommand(int commandId) override;
    void DeselectAxis() override;
    void ShowVariationAfresh() override;
    void RefreshGridsAfterRun() override;

    CCurrentVariation& Variation() override { return m_current; }
    CMyGridAxes& AxesGrid() override { return m_axesGrid; }
    CMyGridEntities& EntitiesGrid() override { return m_entitiesGrid; }
    int AnimState() const override { return m_animation.AnimState(); }
    void RequestAnimationStop() override;
    uint8_t AxisHighlightColour() const override;
    uint8_t EntityHighlightColour() const override;
    void ShowDialogWindow(bool show) override;
    bool EditPointData(bool vectorMode, double& x, double& y, double& z) override;
    bool SelectGroupParent(CExplodeAxis& axis, int32_t& parentId) override;
    IAssignOptions& AssignOptions() override { return *this; }
    // "Options for dynamically assigning percentages", asked with a fresh dialog each time.
    bool AskStartAndEnd(int& start, int& end) override;
    void ExplodeAutomatically() override;

    // ---- "Explode automatically..." asks ----
    bool AskAutoExplodeSettings(AutoExplodeSettings_t& settings, bool& pickBase) override;
    uint32_t PickBaseBody() override;
    std::vector<uint32_t> SelectBodies() override;
    void BeginProgress() override;
    bool ShowProgress(double done) override;
    void EndProgress() override;
    void ShowAutoExplodeReport(const std::string& text) override;

    // ---- state ----
    CExplodeAnimation& Animation() { return m_animation; }
    CZorvEmbeddedFile& ExplodeDataFile() { return m_file; }
    bool HideUsedEntities() const { return m_hideUsedEntities != 0; }
    // The highlight colours "ColHilightAxis" (kColourAxis) and "ColHilightEntity" (kColourEntity).
    const CColourData& ColourOption(int option) const { return m_colourOptions[option]; }

    // "Add entities to current axis" (groupMode false) and "... current group" (true).
    void AddEntities(bool groupMode);
    // The selection step inside the host's interaction (entered through AddEntitiesCallback).
    void AddSelectedEntities();

    bool OnCommand(int id) override;
    void OnHScroll(unsigned code, unsigned position, fw::CWnd* scrollBar) override;
    void OnComboNotify(int id, unsigned code) override;
    void OnKillFocus() override;
    // Becoming active again: the current axis and entity are highlighted again (when idle).
    void OnSetFocus() override;
    // A larger window gives the grids the room; the template's size is the smallest.
    void OnSize(int cx, int cy) override;

    // The drawing holds explode data that could not be read whole (a read error, or a working file
    // that would not open): saving would replace them with the part that was read.
    bool ReadInPart() const { return m_readInPart; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(fw::CDataExchange* dx) override;
    // Enter: a run is ended first (as Stop ends it), then the window is hidden.
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    // The current entity: the entities grid's current row on the current axis, or null.
    CExplodingEntity* CurrentEntity();
    bool CurrentEntityIsGroupParent();
    void SideHeadingClick(int row);
    void ShowCurrentVariation();

    void OnClose();
    void OnRemoveExplodeData();
    void OnOptions();
    void OnHelp();
    void OnAddAxis();
    void OnSaveAsNewVariation();
    void OnDeleteVariation();
    void OnVariationSelected();
    void OnVariationRenamed();
    // Asks whether to close although the explode data could not be written; true on yes.
    bool CloseAfterFailedSave();
    // Before a save over data read in part: Yes to save, No to close without saving, Cancel to stay.
    // Yes without a question when the data were read whole.
    int ConfirmOverwriteOfPartRead();
    // Saves, asking first where the save would replace data read in part; the dialog closes unless
    // the user keeps it open.
    void SaveAndClose();
    // Highlights off, the framework's cancel step, the window destroyed (the object follows).
    void CloseDialog();

    CMyGridEntities m_entitiesGrid;
    CMyGridAxes m_axesGrid;
    CSetOfVariants* m_variants;
    CCurrentVariation m_current;
    CExplodeAnimation m_animation;
    CColourData m_colourOptions[kColourOptionCount];
    CZorvEmbeddedFile m_file;
    // The progress of "Explode automatically..." while it works.
    std::unique_ptr<CDlgAutoExplodeProgress> m_progress;
    bool m_addToGroupMode = false;
    bool m_highlightsLostWithFocus = false; // a real focus loss switched every highlight off
    bool m_readInPart = false;
    fw::CSliderCtrl m_slider;
    fw::CComboBox m_variationBox;
    int m_hideUsedEntities = 0;
};

// The factory the plug-in frame uses, and its registration (which Splinta.so runs at load; unit
// tests call it themselves).
IMainDialog* CreateExplodeDataDialog();
void RegisterExplodeDataDialog();

// Handed to the host with RunInteractive by AddEntities; the argument is the dialog's address.
extern "C" uint32_t AddEntitiesCallback(uint32_t dialog);
