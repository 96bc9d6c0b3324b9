// Settings of the cloud functions, filled by start.js from the server's configuration file before
// the cloud code loads. The values here are the defaults.
'use strict';

module.exports = {
  push: {
    // Pushes one player may get within the window, whoever sends them.
    perRecipient: 5,
    windowSeconds: 3600,
    // Characters of the sender's name a push shows.
    maxNameLength: 24,
  },
};
