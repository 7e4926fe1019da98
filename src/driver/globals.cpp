/*
 * Defines the one copy of the run's shared state, with flags at zero and no stream set until the
 * run fills them in.
 */
#include "driver/globals.h"

#include "archive/commenter.h"
#include "descfile/store.h"
#include "records/formatter.h"

// Constructed in this order at start-up: the store, then the formatter.
DescriptionStore descriptionStore;
RecordFormatter recordFormatter;
// Constructed last of the three, so destroyed first.
ArchiveCommenter archiveCommenter;

int optShort = 0;
int optComment = 0;
int optText = 0;
int optGet = 0;
int optMark = 0;

int errorFlag = 0;
int storeChanged = 0;
bool runFailed = false;

dos::FileStamp curTime;

std::string listName;
std::string startDir;
std::string workDir;
std::string outName;

dos::TextStream* inFile = nullptr;
dos::TextStream* outFile = nullptr;
