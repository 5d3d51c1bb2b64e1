// Driver of the Rohde & Schwarz RTH handheld series. Files go to its SD card,
// "/media/SD/".
(function () {
    "use strict";

    var setupFile = "'/media/SD/velt_setup.dfl'";
    var imageFile = "'/media/SD/velt.png'";

    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "ROHDE&SCHWARZ")
                return -1;
            return model.toUpperCase().startsWith("RTH") ? 10 : -1;
        },

        // The saved setup file stays on the card.
        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write(":MMEMory:SAV " + setupFile + ";*OPC");
            VISA.write(":MMEMory:DATA? " + setupFile);
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            return removeBlockHeader(setup);
        },

        send_setup: function (setup) {
            VISA.write(setupBlock("MMEMory:DATA " + setupFile + ", ", setup));
            VISA.write("MMEMory:RCL " + setupFile);
            VISA.write(":MMEMory:DELete " + setupFile + ";*OPC");
        },

        get_measure: function (channel) {
            VISA.write("MEASUREMENT" + channel + ":RESULT:ACTUAL?");
            return measurementFromAnswer(VISA.read());
        },

        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write(":HCOPy:LANGuage PNG");
            VISA.write("MMEMory:NAME " + imageFile);
            VISA.write(":HCOPy:IMMediate;*OPC");
            VISA.write(":MMEMory:DATA? " + imageFile);
            var image = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write(":MMEMory:DELete " + imageFile + ";*OPC");
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return false;
        }
    };
})();
