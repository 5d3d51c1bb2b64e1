// Driver of the Rohde & Schwarz MXO series. Files go to the DSO's user data
// folder, "/home/storage/userData/".
(function () {
    "use strict";

    var setupFile = "'/home/storage/userData/velt_setup.set'";
    var imageFile = "'/home/storage/userData/velt.png'";
    var waveformFile = "'/home/storage/userData/Export_Waveform.csv'";

    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "ROHDE&SCHWARZ")
                return -1;
            return model.toUpperCase().startsWith("MXO") ? 10 : -1;
        },

        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write(":MMEMory:SAV " + setupFile + ";*OPC");
            VISA.write(":MMEMory:DATA? " + setupFile);
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write(":MMEMory:DELete " + setupFile + ";*OPC");
            VISA.write("&GTL");
            return removeBlockHeader(setup);
        },

        send_setup: function (setup) {
            // Downloading the file over VISA adds a line end to it; the DSO
            // reports a checksum error when it recalls the file with it.
            setup.resize(setup.size() - 1);
            VISA.write(setupBlock(":MMEMory:DATA " + setupFile + ", ", setup));
            VISA.write("*OPC");
            VISA.write(":MMEMory:RCL " + setupFile + ";*OPC");
            VISA.write(":MMEMory:DELete " + setupFile + ";*OPC");
            VISA.write("&GTL");
        },

        get_measure: function (channel) {
            VISA.write(":MEASUREMENT" + channel + ":RESULT:ACTUAL?");
            var answer = VISA.read();
            VISA.write("&GTL");
            return measurementFromAnswer(answer);
        },

        // Display updates stay on in remote mode, or the hardcopy would show
        // a frozen screen; "*OPC?" waits for the settings and for the image.
        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write(":HCOPy:DESTination1 'MMEM'");
            VISA.write(":SYSTem:DISPlay:UPDate ON");
            VISA.write(":HCOPy:DEVice1:LANGuage PNG");
            VISA.write(":HCOPy:DEVice1:INVerse ON");
            VISA.write(":HCOPy:WBKG OFF");
            VISA.write("*OPC?");
            VISA.read();
            VISA.write(":MMEMory:NAME " + imageFile);
            VISA.write(":HCOPy:IMMediate1;*OPC?");
            VISA.read();
            VISA.write(":MMEMory:DATA? " + imageFile);
            var image = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write(":MMEMory:DELete " + imageFile + ";*OPC");
            VISA.write("&GTL");
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return true;
        },

        // The channel's waveform exported as a CSV file; returned as the DSO
        // sends it, block header included.
        get_waveform: function (channel) {
            VISA.write("EXP:WAV:NAME " + waveformFile);
            VISA.write("EXPort:WAVeform:SOURce C" + channel);
            VISA.write("EXP:WAV:SCOP ALL");
            VISA.write("EXP:WAV:SAVE");
            VISA.write(":MMEMory:DATA? " + waveformFile);
            var waveform = VISA.read();
            VISA.changeTimeout(2000);
            VISA.write(":MMEMory:DELete " + waveformFile + ";*OPC");
            VISA.write("&GTL");
            return wholeBlock(waveform);
        }
    };
})();
