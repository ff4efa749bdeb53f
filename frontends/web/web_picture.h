// The page's picture: the VGA's 720x400 frame on the canvas, the rows that
// changed.
#pragma once

namespace web {

// Starts the host's presenter with the canvas as its screen.
void PictureStart();

}  // namespace web
