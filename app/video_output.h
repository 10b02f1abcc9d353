// Brings the video encoder, decoder and audio/video switch into a known state.
#pragma once

void PrepareVideoOutput();
