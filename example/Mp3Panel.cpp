/*
 * Builds the form for the MP3 settings and turns its state into one MP3_Properties for the join.
 * The constructor creates the controls, then selects the starting values, then lays them out in a
 * grid. Apply reads the controls at the moment it is called, so nothing has to be kept in step
 * while the user edits. It does not compare settings with each other, such as the minimum with the
 * maximum bit rate.
 */
#include "Mp3Panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "PanelWidgets.h"

namespace trackfuse::example {

namespace {

// Shared by the constant, minimum, maximum and ABR bit rate lists, so a change here shows in all
// four. Some entries carry a trailing space.
const QStringList kBitrates = {"8 ",  "16",  "24",  "32",  "40",  "48",  "56",  "64",  "80", "96",
                               "112", "128", "144", "160", "176", "192", "224", "256", "320"};
// Serves both the plain and the VBR quality list.
const QStringList kQualities = {"0 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 "};
// In MPEGMode order: the index is the mode.
const QStringList kModes = {"STEREO_MODE = 0",       "JOINT_STEREO_MODE = 1",
                            "DUAL_CHANNEL_MODE = 2", "MONO_MODE = 3",
                            "NOT_SET_MODE = 4",      "FORCE_JOINT_STEREO_MODE = 5"};

// Takes two neighbouring cells: the label in column, the control in column + 1. The label gets the
// control's parent, so the control must already have one.
void AddLabelled(QGridLayout& grid, int row, int column, const QString& sLabel, QWidget* pControl) {
  grid.addWidget(new QLabel(sLabel, pControl->parentWidget()), row, column);
  grid.addWidget(pControl, row, column + 1);
}

} // namespace

Mp3Panel::Mp3Panel(QWidget* pParent) : TargetPanel("froToMP3", pParent) {
  bitrate_ = MakeList(this, "cboMP3Bitrate", kBitrates);
  quality_ = MakeList(this, "cboMP3Quality", kQualities);
  sampleRate_ =
      MakeList(this, "cboMP3Samplerate",
               {"8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100", "48000"});
  mode_ = MakeList(this, "cboMP3Mode", kModes);
  errorProtect_ = MakeNamed<QCheckBox>(this, "chkMP3ErrorProtect", "Error Protection");
  original_ = MakeNamed<QCheckBox>(this, "chkMP3Original", "Original");
  copyright_ = MakeNamed<QCheckBox>(this, "chkMP3Copyright", "Copyright");
  strictIso_ = MakeNamed<QCheckBox>(this, "chkMP3StrictISO", "ISO Encoding");
  vbr_ = MakeNamed<QCheckBox>(this, "chkMP3VBR", "VBR Mode");
  vbrQuality_ = MakeList(this, "cboMP3VBRQuality", kQualities);
  minBitrate_ = MakeList(this, "cboMP3MinBitrate", kBitrates);
  maxBitrate_ = MakeList(this, "cboMP3MaxBitrate", kBitrates);
  vbrTag_ = MakeNamed<QCheckBox>(this, "chkMP3VBRTag", "Write VBR Tag");
  forceMinBitrate_ =
      MakeNamed<QCheckBox>(this, "chkMP3VBRForceMinBitrate", "VBR Force Min Bitrate");
  abr_ = MakeNamed<QCheckBox>(this, "chkMP3ABR", "ABR (Instead of VBR)");
  abrBitrate_ = MakeList(this, "cboMP3ABRBitrate", kBitrates);

  // The texts selected here are spelled as in the lists, including the trailing space of "5 ";
  // keep both in step when an entry changes.
  SelectText(*bitrate_, "128");
  SelectText(*mode_, "STEREO_MODE = 0");
  SelectText(*sampleRate_, "44100");
  SelectText(*quality_, "5 ");
  copyright_->setChecked(true);
  original_->setChecked(true);
  // abr_ is not ticked here, so an untouched panel asks for MTRH_VBR with quality 5 and bit rates
  // from 96 to 128.
  vbr_->setChecked(true);
  SelectText(*vbrQuality_, "5 ");
  SelectText(*maxBitrate_, "128");
  SelectText(*minBitrate_, "96");
  vbrTag_->setChecked(true);
  SelectText(*abrBitrate_, "96");

  // Constant-rate settings and header bits on the left, VBR and ABR on the right.
  auto* pGrid = new QGridLayout(this);
  // The left half uses columns 0 and 1 and the right half 2 and 3. Controls without a separate
  // label span both columns of their half.
  AddLabelled(*pGrid, 0, 0, "Bitrate:", bitrate_);
  AddLabelled(*pGrid, 1, 0, "Quality:", quality_);
  AddLabelled(*pGrid, 2, 0, "Samplerate:", sampleRate_);
  AddLabelled(*pGrid, 3, 0, "Mode:", mode_);
  pGrid->addWidget(errorProtect_, 4, 0, 1, 2);
  pGrid->addWidget(original_, 5, 0, 1, 2);
  pGrid->addWidget(copyright_, 6, 0, 1, 2);
  pGrid->addWidget(strictIso_, 7, 0, 1, 2);
  pGrid->addWidget(vbr_, 0, 2, 1, 2);
  AddLabelled(*pGrid, 1, 2, "VBR Quality:", vbrQuality_);
  AddLabelled(*pGrid, 2, 2, "Min VBR Bitrate:", minBitrate_);
  AddLabelled(*pGrid, 3, 2, "Max VBR Bitrate:", maxBitrate_);
  pGrid->addWidget(vbrTag_, 4, 2, 1, 2);
  pGrid->addWidget(forceMinBitrate_, 5, 2, 1, 2);
  pGrid->addWidget(abr_, 6, 2, 1, 2);
  // Has no label of its own and sits directly below the ABR checkbox it belongs to.
  pGrid->addWidget(abrBitrate_, 7, 2, 1, 2);
}

void Mp3Panel::Apply(IAudioJoin& join) const {
  MP3_Properties mp3; // all zero and false
  mp3.ABRBitrate = NumberIn(*abrBitrate_);
  mp3.Bitrate = NumberIn(*bitrate_);
  mp3.CopyrightBit = Ticked(*copyright_);
  mp3.ErrorProtection = Ticked(*errorProtect_);
  // The list position is the value: "MONO_MODE = 3" is entry 3. Reordering kModes would send a
  // different mode from the one shown.
  mp3.Mode = static_cast<MPEGMode>(mode_->currentIndex());
  mp3.OriginalBit = Ticked(*original_);
  mp3.SampleRate = NumberIn(*sampleRate_);
  mp3.Quality = NumberIn(*quality_);
  mp3.StrictISO = Ticked(*strictIso_);
  // ABR wins over VBR.
  mp3.VBR = abr_->isChecked() ? ABR_VBR : vbr_->isChecked() ? MTRH_VBR : OFF_VBR;
  // The VBR limits and quality are filled in whichever rate mode was chosen above, just as Bitrate
  // and ABRBitrate are.
  mp3.VBRForceMinBitrate = Ticked(*forceMinBitrate_);
  mp3.VBRMinBitrate = NumberIn(*minBitrate_);
  mp3.VBRMaxBitrate = NumberIn(*maxBitrate_);
  mp3.VBRQuality = NumberIn(*vbrQuality_);
  mp3.WriteVBRTag = Ticked(*vbrTag_);
  // All settings go over in this one call; a control added to the panel has no effect until its
  // value is copied into mp3 before it.
  join.SetMP3(mp3);
}

} // namespace trackfuse::example
