// Driver of the Tektronix MSO, DPO, DSA and LDP series: MSO 2, 4, 5 and 6
// series, DPO5000 and DPO7000, DSA70000.
(function () {
    "use strict";

    // Model names begin with these.
    var models = ["MSO22", "MSO24", "MSO44", "MSO46", "MSO54", "MSO56", "MSO58", "MSO58LP",
                  "MSO64", "MSO64B", "MSO66B", "MSO68B", "LDP64", "DPO7", "DPO5", "DSA7"];

    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "TEKTRONIX")
                return -1;
            var upper = model.toUpperCase();
            for (var i = 0; i < models.length; ++i) {
                if (upper.startsWith(models[i]))
                    return 1000;
            }
            return -1;
        },

        // With VERBOSE ON the learn string holds full command headers; it is a
        // command text that restores the setup when written back.
        load_setup: function () {
            VISA.changeTimeout(10000);
            VISA.write("VERBOSE ON");
            VISA.write("*LRN?");
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            return setup;
        },

        send_setup: function (setup) {
            VISA.write(setup);
        },

        get_measure: function (channel) {
            VISA.write("MEASUREMENT:MEAS" + channel + ":VALUE?");
            return measurementFromAnswer(VISA.read());
        },

        // The DSO saves the image to its own disk; READFILE then sends the
        // file's bytes as they are, without a block header.
        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write("FILESYSTEM:CWD \"C:\\\"");
            VISA.write("FILESYSTEM:MKDIR \"halv\"");
            VISA.write("SAVe:IMAGe:COMPosition INVErted");
            VISA.write("SAVe:IMAGe \"C:\\halv\\halv.png\"");
            VISA.write("*WAI");
            VISA.write("FILESystem:READFile \"C:\\halv\\halv.png\"");
            var image = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write("FILESystem:DELEte \"C:\\halv\\halv.png\"");
            return image;
        },

        waveform_available: function () {
            return false;
        }
    };
})();
