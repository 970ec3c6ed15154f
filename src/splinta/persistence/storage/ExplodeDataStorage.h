// Loading and saving the explode data of the drawing: the one embedded file "$$Splinta$$.splx"
// whose working file holds the keyword stream of the whole set of variations.
//
// A save is a save only when every byte reached the disk: the stream is built in memory and written
// in one go to a file beside the working file, flushed, synced and closed, and only then renamed
// over the working file (the first save embeds a local file that holds the whole stream). Any
// failure (a full disk, an error at close, a refused rename) makes the save fail with the file
// layer's last error set, the working file as it was and the modified flag left as it was. The outcome of the
// last save is kept, so that a caller that had no use for the answer at the time (the dialog's
// Cancel path) can still report a failed save.
#pragma once

#include "splinta/persistence/storage/ZorvEmbeddedFile.h"

class CCurrentVariation;
class CSetOfVariants;

// Resets the variations to the single default one, reads the drawing's explode data if it has an
// embedded file (read errors are reported by the reader) and makes variation 0 current; a stream
// that holds no variation leaves one default variation. Nothing is created in the drawing. True
// when a complete stream was read.
bool LoadExplodeData(CZorvEmbeddedFile& file, CCurrentVariation& current);

// Writes the whole set of variations into the embedded file, creating it on the first save. True
// (and the modified flag cleared) only when the file took the whole stream.
bool SaveExplodeData(CZorvEmbeddedFile& file, CSetOfVariants& variants);

struct ExplodeDataSave_t {
    bool m_attempted = false; // a save ran since the module started
    bool m_succeeded = false;
    int m_fileError = 0; // FileLastError when the save failed
};

// The outcome of the last SaveExplodeData.
const ExplodeDataSave_t& LastExplodeDataSave();
