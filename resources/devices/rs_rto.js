// Driver of the Rohde & Schwarz RTO and RTE series. Files go to "C:\halv" on
// the DSO's own disk.
(function () {
    "use strict";

    var folder = "'C:\\halv'";
    var setupFile = "'C:\\halv\\velt_setup.dfl'";
    var imageFile = "'C:\\halv\\velt.png'";

    // Every function starts with "&NREN", which leaves the front panel in
    // local mode while the DSO is remote-controlled, and ends with "&GTL".
    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "ROHDE&SCHWARZ")
                return -1;
            var upper = model.toUpperCase();
            return upper.startsWith("RTO") || upper.startsWith("RTE") ? 10 : -1;
        },

        // The saved setup file stays on the DSO.
        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write("&NREN");
            VISA.write("MMEM:MDIR " + folder);
            VISA.write("MMEM:SAV " + setupFile);
            VISA.write("MMEM:DATA? " + setupFile);
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write("&GTL");
            return removeBlockHeader(setup);
        },

        send_setup: function (setup) {
            VISA.write("&NREN");
            VISA.write("MMEM:MDIR " + folder);
            VISA.write(setupBlock("MMEM:DATA " + setupFile + ", ", setup));
            VISA.write("MMEM:RCL " + setupFile);
            VISA.write("&GTL");
        },

        get_measure: function (channel) {
            VISA.write("&NREN");
            VISA.write("MEASUREMENT" + channel + ":RESULT?");
            var answer = VISA.read();
            VISA.write("&GTL");
            return measurementFromAnswer(answer);
        },

        // Display updates are switched on so that the hardcopy shows the
        // live screen; the image file stays on the DSO.
        get_screenshot: function () {
            VISA.write("&NREN");
            VISA.write("MMEM:MDIR " + folder);
            VISA.changeTimeout(20000);
            VISA.write("SYST:DISP:UPD ON");
            VISA.write("HCOPy:DESTination 'MMEM'");
            VISA.write("HCOPy:DEVice:LANGuage PNG");
            VISA.write("MMEMory:NAME " + imageFile);
            VISA.write("SYST:DISP:UPD ON");
            VISA.write("HCOPy:DEVice:COLor ON");
            VISA.write("HCOP:IMMediate");
            VISA.write("*WAI");
            VISA.write("MMEM:DATA? " + imageFile);
            var image = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write("&GTL");
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return true;
        },

        // The channel's samples as ASCII text, each with its time.
        get_waveform: function (channel) {
            VISA.write("FORM ASC");
            VISA.write("EXPort:WAVeform:INCXvalues ON");
            VISA.write("CHAN" + channel + ":DATA?");
            return VISA.read();
        }
    };
})();
