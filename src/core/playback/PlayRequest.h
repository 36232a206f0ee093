#pragma once
// A fired plan waiting or playing: a copy of the plan's content settings, so that editing
// or deleting the plan never touches a request already queued.

#include "calendar/SystemTime.h"
#include "playback/AudioGraph.h"
#include "playback/PlanSound.h"

#include <memory>
#include <string>
#include <vector>

namespace sonavell {

struct PlayedFile {
    std::u16string fullPath;
    std::u16string fileName;
};

struct PlayRequest {
    std::u16string planName;    // at most 63 units
    SystemTime startTime;       // when the first file started to play
    bool isFolder = false;      // contentPath is a folder of MP3 files, else one MP3 file
    std::u16string contentPath; // at most 259 units
    bool limitByCount = false;  // limitValue counts plays, else seconds
    int limitValue = 0;
    bool randomOrder = false;   // a folder's files in random order, else in name order
    std::string planKey;        // of a periodic plan (planKey in schedule/SchoolCalendar.h); else empty
    PlanSound sound;            // the plan's own sound, looked up by its key when queued
    std::u16string spokenClip;  // the plan's speech, rendered ahead, played instead of the content
    bool playing = false;       // the first file has started; never reset while the request lives
    int playCount = 0;          // plays completed before the current one
    std::unique_ptr<AudioGraph> graph;
    int lastIndex = -1;
    std::vector<PlayedFile> playedFiles;
};

// Where fired plans go: the scheduler's only contact with playback.
class RequestQueue {
public:
    virtual ~RequestQueue() = default;
    virtual void enqueue(PlayRequest request) = 0;
};

} // namespace sonavell
