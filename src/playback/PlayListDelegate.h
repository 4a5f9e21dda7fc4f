#pragma once

#include "core/ReceiverGuard.h"

// The owner of the play list. Every operation is optional.
class PlayListDelegate : public ReceiverGuard
{
public:
    // After the tracks of the list changed; read them back from PlayList.
    virtual void OnPlaylistChange() {}
};
