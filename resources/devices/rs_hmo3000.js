// Driver of the Hameg HMO series and of Rohde & Schwarz DSOs that identify
// themselves like it. Written for the identities
//   "HAMEG,HMO3054,018150513,05.450"
//   "Rohde&Schwarz,RTM,1316.1000k14/200153,1.30.0.25"
// (an RTM whose maker is sent in capitals is claimed by rs_rtb-rtm first).
(function () {
    "use strict";

    return {
        // The maker is compared as sent: "Rohde&Schwarz" in mixed case is not
        // claimed here.
        match_dso: function (manufacturer, model) {
            if (manufacturer !== "ROHDE&SCHWARZ" && manufacturer !== "HAMEG")
                return -1;
            return model.startsWith("HMO") || model.startsWith("RTM") ? 10 : -1;
        },

        // The DSO saves its setup to a file in its internal memory, which is
        // then read and deleted; "&GTL" gives the front panel back.
        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write("MEM:CDIR \"/INT\"");
            VISA.write("MEM:STOR:STAT 1,\"HALV.SET\"");
            VISA.write("MMEM:DATA? \"HALV.SET\"");
            var setup = VISA.read();
            VISA.write("MMEM:DEL \"HALV.SET\"");
            VISA.changeTimeout(2000);
            VISA.write("&GTL");
            return removeBlockHeader(setup);
        },

        send_setup: function (setup) {
            VISA.write("MEM:CDIR \"/INT\"");
            VISA.write(setupBlock("MMEM:DATA \"HALV.SET\", ", setup));
            VISA.write("MMEM:RCL \"HALV.SET\"");
            VISA.write("MMEM:DEL \"HALV.SET\"");
            VISA.write("&GTL");
        },

        get_measure: function (channel) {
            VISA.write("MEASUREMENT" + channel + ":RESULT?");
            var answer = VISA.read();
            VISA.write("&GTL");
            return measurementFromAnswer(answer);
        },

        // The hardcopy goes to a file; "*WAI" lets the DSO finish it first.
        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write("MEM:CDIR \"/INT\"");
            VISA.write("HCOPy:DESTination \"MMEM\"");
            VISA.write("HCOPy:DEVice:LANGuage PNG");
            VISA.write("MMEMory:NAME \"HALV.PNG\"");
            VISA.write("HCOPy:COLOR:SCHeme INVerted");
            VISA.write("HCOP:IMMediate");
            VISA.write("*WAI");
            VISA.write("MMEM:DATA? \"HALV.PNG\"");
            var image = VISA.read();
            VISA.write("MMEM:DEL \"HALV.PNG\"");
            VISA.changeTimeout(2000);
            VISA.write("&GTL");
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return false;
        }
    };
})();
