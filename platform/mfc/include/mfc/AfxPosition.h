// POSITION: an opaque place in a sequence (list items, selected items of a
// list control), null at the end.
#pragma once

struct AfxPositionTag;
typedef AfxPositionTag* POSITION;
