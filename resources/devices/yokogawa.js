// Driver of Yokogawa DSOs (DL and DLM series). It is never selected: the
// DSOs have no standard commands to load and send setups, a screenshot takes
// about 5 s on a DL850EV, and their measurements would need channels with
// sub-channels.
(function () {
    "use strict";

    return {
        match_dso: function (manufacturer, model) {
            return -1;
        },

        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write(":COMMUNICATE:REMOTE ON");
            VISA.changeTimeout(2000);
            VISA.write(":COMMUNICATE:REMOTE OFF");
            throw new Error("Yokogawa DSOs have no command to read their setup");
        },

        send_setup: function (setup) {
            VISA.write(":COMMUNICATE:REMOTE ON");
            VISA.write(":COMMUNICATE:REMOTE OFF");
        },

        get_measure: function (channel) {
            VISA.write(":COMMUNICATE:REMOTE ON");
            // Answers without headers, so that they hold the number alone.
            VISA.write(":COMMUNICATE:HEADER OFF");
            VISA.write(":MEASURE:CHANNEL" + channel + ":AVERage:VALUE?");
            var answer = VISA.read();
            VISA.write(":COMMUNICATE:REMOTE OFF");
            return measurementFromAnswer(answer);
        },

        // The image comes as a definite-length block; with its header left in
        // place no image decoder would recognise the file.
        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write(":COMMUNICATE:REMOTE ON");
            VISA.write(":IMAGE:BACKGROUND NORMAL");
            VISA.write(":IMAGE:FORMAT PNG");
            VISA.write(":IMAGE:TONE REVERSE");
            VISA.write(":IMAGe:SEND?");
            var image = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write(":COMMUNICATE:REMOTE OFF");
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return false;
        }
    };
})();
