/*
 * Looks up the function that builds the native peer for a control by scanning a fixed table from
 * the top and taking the first row whose kind matches. A kind with no row yields a null function
 * pointer, so callers must test the pointer before calling it. That differs from a maker that was
 * called and returned a null peer.
 */
#include "peer_makers.h"

namespace ui::win32 {
namespace {

struct Entry {
  ControlKind Kind;
  PeerMaker Make;
};

// Label and SkinLabel rows share MakeLabelPeer; a repeated kind would never reach its second row.
constexpr Entry kMakers[] = {
    {ControlKind::Form, MakeFormPeer},
    {ControlKind::Panel, MakePanelPeer},
    {ControlKind::Bevel, MakeBevelPeer},
    {ControlKind::GroupBox, MakeGroupBoxPeer},
    {ControlKind::PageControl, MakePageControlPeer},
    {ControlKind::TabSheet, MakeTabSheetPeer},
    {ControlKind::TrackBar, MakeTrackBarPeer},
    {ControlKind::CheckListBox, MakeCheckListPeer},
    {ControlKind::RadioGroup, MakeRadioGroupPeer},
    {ControlKind::CheckBox, MakeCheckBoxPeer},
    {ControlKind::Edit, MakeEditPeer},
    {ControlKind::UpDown, MakeUpDownPeer},
    {ControlKind::ComboBox, MakeComboBoxPeer},
    {ControlKind::StringGrid, MakeGridPeer},
    {ControlKind::Label, MakeLabelPeer},
    {ControlKind::SpeedButton, MakeSpeedButtonPeer},
    {ControlKind::Button, MakeButtonPeer},
    {ControlKind::Image, MakeImagePeer},
    {ControlKind::SkinPanel, MakeSkinPanelPeer},
    {ControlKind::SkinSlider, MakeSkinSliderPeer},
    {ControlKind::SkinCheckBox, MakeSkinCheckBoxPeer},
    {ControlKind::SkinLabel, MakeLabelPeer},  // a label with its own font and colour
};

}  // namespace

PeerMaker PeerMakerFor(ControlKind kind) {
  for (const Entry& e : kMakers)
    if (e.Kind == kind) return e.Make;
  return nullptr;
}

}  // namespace ui::win32
