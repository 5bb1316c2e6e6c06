#pragma once

#include "BreakJobs.h"
#include "LorenzNotation.h"

#include <QString>
#include <QStringList>

class TLorenzMachine;

// The sentences the break jobs' results are told in, the same on the command line and on the
// desk: each refusal with what likely caused it and what to try next, and the notes on a
// decipherment. Options are named as the command line spells them.

// Which end of a decipherment reads like random codes, with its figures; empty when both read.
QString GarbledEnd(const TPlainEnds& AEnds);
// A stretch in the middle that reads badly, AWhose the message it is of (empty for the only
// one); empty when there is none.
QString WeakMiddleText(const TPlainEnds& AEnds, const QString& AWhose = {});

// Why the setting search printed nothing under AModel, and what likely caused it.
QString FailureText(const TBreakResult& AResult, TLorenzModel AModel, bool AP5);
// Under --model auto, why no model set the text: which were tried, and the likely causes.
QString NoModelSets(const TBreakResult& ALast, const std::vector<TLorenzModel>& AModels, bool AP5);

// What a setting found comes with: the settings that give the same text and a stretch that
// reads badly, each a note.
QStringList SettingNotes(const TBreakResult& AResult);
// The setting found, with how its decipherment scores and the search's time.
QString SettingText(const TSetJobResult& AResult);

// A refused job's sentence; empty unless the job was refused.
QString SetRefusalText(const TSetJob& AJob, const TSetJobResult& AResult);
QString CribRefusalText(const TCribJob& AJob, const TCribJobResult& AResult);
QString DepthRefusalText(const TDepthJob& AJob, const TDepthJobResult& AResult);
QString CipherTextRefusalText(const TCipherTextJob& AJob, const TCipherTextJobResult& AResult);

// The crib's characters whose key the machine found does not give, as the message reads them
// and as the crib has them, in the notation AOut (AConfiguration's code table for text).
QString UnfitText(const TCribJob& AJob, const TCribJobResult& AResult, TNotation AOut,
                  const TLorenzMachine* AConfiguration);
